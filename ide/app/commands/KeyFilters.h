// The key filters of the IDE's windows. KzKeyFilter turns a key stroke into the command that the
// current key bindings give it, so that the window receives the command as if its menu item had
// been chosen; it carries out the prefix and quote keys, and drops a bound key whose command is
// disabled in the window's menus. KzTextKeyFilter leaves Command+C, V and X to a focused text
// field, KzProjectKeyFilter leaves Command+arrows to the project list. KzWindowMenuFilter turns
// Command+Option (or Command+Control) with a digit or "I" into window selection.
//
// Each is a common filter of its window's looper, owned by the window, and runs on its thread.
#pragma once

#include <cstdint>

#include "platform/app/MessageFilter.h"

class QoMenuBar;
class QoWindow;
struct KeyBinding;

class KzKeyFilter : public QoMessageFilter {
 public:
  // The window's key menu bar is the one it has now.
  KzKeyFilter(QoWindow* window, int32_t context);
  ~KzKeyFilter() override;

  filter_result Filter(QoMessage* message, QoHandler** target) override;

 protected:
  // The key stroke to look up, with the prefix key in force.
  bool MakeKey(QoMessage* message, KeyBinding* out);
  // Whether the window's menus would let the command be chosen now.
  bool CommandEnabled(int32_t command);

 private:
  int64_t prefixWhen = 0;
  QoWindow* window;
  QoMenuBar* keyMenuBar;
  int32_t context;
  int16_t pendingPrefix = 0;
};

class KzTextKeyFilter : public KzKeyFilter {
 public:
  KzTextKeyFilter(QoWindow* window, int32_t context);
  filter_result Filter(QoMessage* message, QoHandler** target) override;
};

class KzProjectKeyFilter : public KzKeyFilter {
 public:
  KzProjectKeyFilter(QoWindow* window, int32_t context);
  filter_result Filter(QoMessage* message, QoHandler** target) override;
};

class KzWindowMenuFilter : public QoMessageFilter {
 public:
  KzWindowMenuFilter();
  ~KzWindowMenuFilter() override;

  filter_result Filter(QoMessage* message, QoHandler** target) override;
};

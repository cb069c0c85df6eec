// What a settings panel edits: the settings of new projects and of the IDE, the current project,
// the message window or one text window. The settings window owns the one installed target.
#pragma once

#include "platform/app/Message.h"

class KzProjectWindow;
class KzTextWindow;
class QoWindow;

class KzPrefsTarget {
 public:
  explicit KzPrefsTarget(void* object) : object(object) {}
  virtual ~KzPrefsTarget() = default;
  // Fills the records that the message names with the target's values.
  virtual void GetPrefs(QoMessage* message) = 0;
  // Stores the message's records in the target.
  virtual void SetPrefs(QoMessage* message) = 0;

  // The window that the target stands for, or null.
  virtual QoWindow* TargetWindow() const { return nullptr; }

  void* object;
};

// "New Projects": the application's records.
class KzAppTarget : public KzPrefsTarget {
 public:
  KzAppTarget();
  void GetPrefs(QoMessage* message) override;
  void SetPrefs(QoMessage* message) override;
};

// "Current Project".
class KzProjectTarget : public KzPrefsTarget {
 public:
  explicit KzProjectTarget(KzProjectWindow* project);
  void GetPrefs(QoMessage* message) override;
  void SetPrefs(QoMessage* message) override;
  KzProjectWindow* Project() const { return static_cast<KzProjectWindow*>(object); }
};

// "Message Window": its font alone.
class KzMessageWindowTarget : public KzPrefsTarget {
 public:
  KzMessageWindowTarget();
  void GetPrefs(QoMessage* message) override;
  void SetPrefs(QoMessage* message) override;
};

// One text window.
class KzTextWindowTarget : public KzPrefsTarget {
 public:
  explicit KzTextWindowTarget(KzTextWindow* window);
  void GetPrefs(QoMessage* message) override;
  void SetPrefs(QoMessage* message) override;
  QoWindow* TargetWindow() const override;
  KzTextWindow* TextWindow() const { return static_cast<KzTextWindow*>(object); }
};

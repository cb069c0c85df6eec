// The settings panel that holds an add-on's view, and turns the window's panel operations into the
// view's. A view that gives its record copies is saved, reverted and compared by the panel base;
// one that doesn't saves and reverts itself and counts as modified whenever it reports a change.
#pragma once

#include "ide/addons/KzPlugInPrefsView.h"
#include "ide/settings/KzPreferencesView.h"

class KzPlugInShepard : public KzPreferencesView {
 public:
  // Named "shepard:" and the given name; the view becomes its child, at its origin.
  KzPlugInShepard(KzPreferencesWindow* owner, KzPlugInPrefsView* view, QoRect frame,
                  const char* name);

  void Show() override;
  void Hide() override;

  void SavePrefs() override;
  void RevertPrefs() override;
  void FactorySettings() override;
  bool ProjectRequiresUpdate(int32_t query) override { return view->ProjectRequiresUpdate(query); }
  void GetData(QoMessage* message, bool) override { view->GetData(message); }
  void SetData(QoMessage* message) override { view->SetData(message); }
  const char* GetTitle() override { return view->GetTitle(); }
  int32_t GetTargets() override { return view->GetTargets(); }
  void ValueChanged() override;
  void SetDirty(bool dirty) override;
  bool IsDirty() override { return view->dirty; }
  void UpdateValues() override { view->UpdateValues(); }

  // After the view reported a change (message 20000): recomputes the dirty state. Posts nothing.
  void CheckDirty();

  KzPlugInPrefsView* View() const { return view; }
  bool HasPointers() const { return hasPointers; }

 private:
  KzPlugInPrefsView* view;
  bool hasPointers = false;
};

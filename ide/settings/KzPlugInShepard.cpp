/*
 * Forwards the settings window's panel calls to an add-on's view. The constructor asks the view
 * once for its record copies, and that answer decides whether the base class or the view itself
 * saves and reverts. Edits and reverts notify the window through PostModified, while saving and
 * CheckDirty only set the flag.
 */
#include "ide/settings/KzPlugInShepard.h"

#include <cstring>
#include <string>

KzPlugInShepard::KzPlugInShepard(KzPreferencesWindow* owner, KzPlugInPrefsView* view, QoRect frame,
                                 const char* name)
    : KzPreferencesView(owner, frame, (std::string("shepard:") + (name ? name : "")).c_str(),
                        QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW),
      view(view) {
  void* saved = nullptr;
  void* current = nullptr;
  int32_t size = 0;
  view->GetPointers(&saved, &current, &size);
  // Both pointers and a positive size are needed; otherwise the base's pointers stay null and
  // RecordsDiffer is false.
  if (saved && current && size > 0) {
    savedRecord = saved;
    currentRecord = current;
    recordSize = size;
    hasPointers = true;
  }
  AddChild(view);
  view->MoveTo(0, 0);
}

void KzPlugInShepard::Show() {
  KzPreferencesView::Show();
  view->Show();
}

void KzPlugInShepard::Hide() {
  KzPreferencesView::Hide();
  view->Hide();
}

void KzPlugInShepard::SavePrefs() {
  if (hasPointers) {
    KzPreferencesView::SavePrefs();
    return;
  }
  view->DoSave();
  SetDirty(false);
}

void KzPlugInShepard::RevertPrefs() {
  if (hasPointers) {
    // Done here and not by the base, which posts only when the dirty flag flips; this panel posts
    // after every revert.
    std::memcpy(currentRecord, savedRecord, recordSize);
    view->UpdateValues();
  } else {
    view->DoRevert();
  }
  // Reverted, the panel is clean either way, and the window's buttons follow.
  SetDirty(false);
  PostModified();
}

void KzPlugInShepard::FactorySettings() {
  view->DoFactorySettings();
  view->UpdateValues();
  if (hasPointers) {
    KzPreferencesView::ValueChanged();
  } else if (!IsDirty()) {
    // Without copies to compare, a change can only be taken to be one.
    SetDirty(true);
    PostModified();
  }
}

void KzPlugInShepard::ValueChanged() {
  view->ValueChanged();
  if (hasPointers) {
    KzPreferencesView::ValueChanged();
  } else if (!IsDirty()) {
    SetDirty(true);
    PostModified();
  }
}

void KzPlugInShepard::SetDirty(bool dirty) {
  KzPreferencesView::SetDirty(dirty);
  // IsDirty reads the view's flag, so it must change together with the base's.
  view->dirty = dirty;
}

void KzPlugInShepard::CheckDirty() {
  // With copies, an edit that restores the saved bytes makes the panel clean again.
  bool dirty = !hasPointers || RecordsDiffer();
  if (dirty != IsDirty()) SetDirty(dirty);
}

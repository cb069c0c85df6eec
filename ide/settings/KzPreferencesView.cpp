/*
 * Saves and reverts a panel by copying one record over the other, and derives the dirty flag by
 * comparing them. ValueChanged tells the window only when that flag flips, so a second edit to a
 * dirty panel posts nothing.
 */
#include "ide/settings/KzPreferencesView.h"

#include <cstring>

#include "ide/app/services/PreferencesWindow.h"

KzPreferencesView::KzPreferencesView(KzPreferencesWindow* owner, QoRect frame, const char* name,
                                     uint32_t resizingMode, uint32_t flags)
    : QoView(frame, name, resizingMode, flags), owner_(owner) {}

void KzPreferencesView::Hide() {
  WillHide();
  QoView::Hide();
}

void KzPreferencesView::SavePrefs() {
  if (!savedRecord || !currentRecord) return;
  std::memcpy(savedRecord, currentRecord, recordSize);
  SetDirty(false);
}

void KzPreferencesView::RevertPrefs() {
  if (!savedRecord || !currentRecord) return;
  std::memcpy(currentRecord, savedRecord, recordSize);
  UpdateValues();
  ValueChanged();
}

bool KzPreferencesView::RecordsDiffer() const {
  // Padding bytes count too, so both copies must agree in them to compare equal.
  return savedRecord && currentRecord && std::memcmp(savedRecord, currentRecord, recordSize) != 0;
}

void KzPreferencesView::ValueChanged() {
  bool dirty = RecordsDiffer();
  if (dirty == IsDirty()) return;
  SetDirty(dirty);
  PostModified();
}

void KzPreferencesView::PostModified() {
  // A panel that isn't attached to a window posts nothing.
  if (QoWindow* window = Window()) window->PostMessage(kPanelModified);
}

// The project's own scripting verbs: make, and adding and removing a file named by a request's
// "data". Unlike a drop, a scripted addition reports nothing in the message window: the status
// goes back to the client.
#include <cstdlib>

#include "ide/addons/KzProject.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/scripting/Coercions.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/support/IdeStatus.h"
#include "platform/app/Message.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"

namespace {

constexpr uint32_t kMakeVerb = FourCC("KKak");
constexpr uint32_t kCreateVerb = FourCC("cre+");
constexpr uint32_t kDeleteVerb = FourCC("del-");

}  // namespace

status_t KzProjectView::PerformScriptAction(QoMessage* message, QoMessage** reply, bool* deferred) {
  return HandleScriptVerb(message, reply, deferred);
}

status_t KzProjectView::HandleScriptVerb(QoMessage* message, QoMessage** reply, bool* deferred) {
  switch (message->what) {
    case kMakeVerb: return buildCommander_->HandleScriptMake(message, reply, deferred);
    case kCreateVerb: return CreateFileByScript(message, *reply, -1);
    case kDeleteVerb: return RemoveFileByScript(message, *reply, nullptr);
    default: return kStatusVerbNotHandled;
  }
}

status_t KzProjectView::DataRef(QoMessage* message, entry_ref* ref) {
  type_code type;
  if (message->GetInfo(kScriptDataField, &type) != QO_OK) return kStatusNoScriptData;
  if (type == QO_REF_TYPE) {
    if (message->FindRef(kScriptDataField, ref) != QO_OK) return kStatusBadScriptData;
  } else if (!GetCoercions()->GetRef(message, kScriptDataField, 0, ref)) {
    return kStatusBadScriptData;
  }
  QoEntry entry(ref, false);
  return entry.IsFile() ? QO_OK : kStatusBadScriptData;
}

status_t KzProjectView::CreateFileByScript(QoMessage* message, QoMessage* /*reply*/,
                                           int32_t index) {
  // Lines that a build holds are not to move under it.
  if (!IsBuildIdle()) return kStatusBuildRunning;
  entry_ref ref;
  if (status_t status = DataRef(message, &ref); status != QO_OK) return status;
  QoEntry file(&ref, false);
  if (status_t status = AddEntryAtIndex(&file, index); status != QO_OK) return status;
  NotifyTextWindow(&file);
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::FilesAdded, projectInterface_);
  buildCommander_->SetNeedsLink();
  // The project file follows at once, as for every other way of adding.
  MarkDirtyAndSave();
  return QO_OK;
}

status_t KzProjectView::RemoveFileByScript(QoMessage* message, QoMessage* /*reply*/,
                                           KzProjectLine* line) {
  if (!IsBuildIdle()) return kStatusBuildRunning;
  if (!line) {
    if (status_t status = FindLineFromData(message, &line); status != QO_OK) return status;
  }
  RemoveFileLine(line, true);
  KzPlugInKeeper::ProjectChanged(KzProjectEvent::FilesRemoved, projectInterface_);
  buildCommander_->SetNeedsLink();
  return QO_OK;
}

status_t KzProjectView::FindLineFromData(QoMessage* message, KzProjectLine** line) {
  entry_ref ref;
  if (status_t status = DataRef(message, &ref); status != QO_OK) return status;
  QoAutolock held(fileListLock_);
  return FindLine(&ref, line) ? QO_OK : QO_ERROR;
}

status_t KzProjectView::AddEntryAtIndex(QoEntry* file, int32_t index) {
  const int32_t count = fileLines_.CountItems();
  if (index < 0 || index > count) index = count;
  if (groups_.CountItems() == 0) InsertionBelowRow(0);

  Insertion at{};
  if (KzProjectLine* before = fileLines_.ItemAt(index)) {
    at = {before->group, index, Items()->IndexOf(before)};
  } else if (index == 0) {
    // No files yet: the first row of the first group.
    at = {groups_.FirstItem(), 0, groups_.FirstItem()->expanded ? 1 : -1};
  } else {
    // After the last file; it shows only when the last group is open.
    KzSectionLine* last = groups_.LastItem();
    at = {last, index, last->expanded ? CountRows() : -1};
  }
  KzProjectLine* line = nullptr;
  KzString text;
  if (status_t status = MakeLineForEntry(file, at.group, &line, &text, nullptr);
      status != QO_OK || !line) {
    delete line;
    return status != QO_OK ? status : QO_ERROR;
  }
  InsertLine(line, &at);
  return QO_OK;
}

void KzProjectView::CollectFileRefs(QoList* refs, int32_t kind) {
  if (kind != 3) return;
  QoAutolock held(fileListLock_);
  for (int32_t i = 0; i < fileLines_.CountItems(); ++i) {
    auto* line = dynamic_cast<KzSourceFileLine*>(fileLines_.ItemAt(i));
    entry_ref ref;
    if (line && line->file && line->file->GetRef(&ref) == QO_OK) refs->AddItem(new entry_ref(ref));
  }
}

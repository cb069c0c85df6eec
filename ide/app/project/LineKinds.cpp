// The class of a file line follows the stage of its file's target row: a line whose row changed
// stage is replaced by a line of the new class, in the same place. The finder checks the lines
// this way, one at a time, after it has located the project's files.
#include <cstring>
#include <string>

#include "ide/app/project/FileLines.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/services/BuildCommander.h"
#include "platform/interface/Window.h"
#include "platform/storage/Entry.h"

namespace {

// The text after the last "." of a name; empty when there is none.
std::string ExtensionOf(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot ? std::string(dot + 1) : std::string();
}

}  // namespace

KzProjectLine* KzProjectView::NewLineForStage(QoEntry* file, KzSectionLine* group,
                                              ProjectTargetRec* record, const char* name) {
  const bool systemTree = IsSystemFile(file);
  switch (MakeStage(record->row.stage)) {
    case MakeStage::Ignored:
      return new KzIgnoreFileLine(file, systemTree, group, this, record, name);
    case MakeStage::Precompile:
      return new KzPCHFileLine(file, systemTree, group, this, record, name);
    case MakeStage::Compile:
      return new KzSourceFileLine(file, systemTree, group, this, record, name);
    case MakeStage::Link: return new KzLibraryFileLine(file, systemTree, group, this, record, name);
    case MakeStage::PostLink:
      return new KzPostLinkFileLine(file, systemTree, group, this, record, name);
  }
  return nullptr;
}

bool KzProjectView::IsSystemFile(QoEntry* file) {
  entry_ref found;
  return FindFileInDirectories(file->Name().c_str(), &systemFolders_, &found);
}

void KzProjectView::CheckLineKind(KzProjectLine* line) {
  auto* fileLine = static_cast<KzSourceFileLine*>(line);
  const std::string extension = ExtensionOf(fileLine->Name());
  ProjectTargetRec* record =
      buildCommander_->FindTargetRec(fileLine->mimeType.data, extension.c_str());
  if (!record || record->row.stage == fileLine->StageOfTag()) {
    fileLine->SetTargetRecord(record);
    return;
  }

  // A line whose file is gone keeps its class until the file is found again; the records it
  // pointed at may have been rebuilt, so it keeps none.
  entry_ref ref;
  bool located;
  {
    // The finder may be binding the file meanwhile.
    QoAutolock held(fileListLock_);
    located = fileLine->file && fileLine->file->GetRef(&ref) == QO_OK;
  }
  if (!located) {
    fileLine->targetRecord = nullptr;
    return;
  }
  QoEntry entry(&ref);
  KzSectionLine* group = fileLine->group;
  KzProjectLine* replacement = NewLineForStage(&entry, group, record, fileLine->file->name.data);
  if (!replacement) return;
  {
    QoAutolock held(fileListLock_);
    fileLines_.AddItem(replacement, fileLines_.IndexOf(line));
    sourceFiles_.AddFile(static_cast<KzSourceFileLine*>(replacement)->file);
  }
  if (group->expanded) {
    const int32_t row = Items()->IndexOf(line);
    InsertRows(row, replacement, 0);
    if (Window()) RenderRowsFrom(row);
  }
  group->AddLine(replacement);
  RemoveFileLine(line, false);
}

void KzProjectView::CheckAllLineKinds() {
  // A replaced line leaves its successor at its own index.
  for (int32_t i = 0; i < fileLines_.CountItems(); ++i) CheckLineKind(fileLines_.ItemAt(i));
}

bool KzProjectView::CheckNextLineKind(int32_t* index) {
  // A finder that is being deleted is woken from this wait, which then fails.
  QoWindow* window = Window();
  if (window && !window->Lock()) return false;
  bool more;
  {
    QoAutolock held(fileListLock_);
    more = *index < fileLines_.CountItems();
    // Lines that a build holds keep their class until it ends.
    if (more) {
      auto* line = dynamic_cast<KzSourceFileLine*>(fileLines_.ItemAt(*index));
      if (line && IsBuildIdle() &&
          line->UpdateMimeType(targetRows_.data(), int32_t(targetRows_.size()))) {
        CheckLineKind(line);
        const int32_t row = Items()->IndexOf(fileLines_.ItemAt(*index));
        if (row >= 0) InvalidateRow(row);
        MarkDirty();
      }
      ++*index;
    }
  }
  if (window) window->Unlock();
  return more;
}

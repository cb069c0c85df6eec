// The commander's target records, which pair the project's target rows with the add-ons of their
// tools, and the collection of a job's arguments through those add-ons.
#include <cstring>
#include <string>

#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"
#include "platform/app/List.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"

namespace {

// A row's MIME type ending in '*' matches every type that begins with what comes before it.
bool MimeTypeMatches(const char* pattern, const char* type) {
  size_t length = strnlen(pattern, sizeof TargetRec::fileType);
  if (length > 0 && pattern[length - 1] == '*') return std::strncmp(type, pattern, length - 1) == 0;
  return std::string_view(pattern, length) == type;
}

// An empty field in the row sets no condition, and when both are filled both must match.
// Extensions are compared whole and with regard to case.
bool RowMatches(const TargetRec& row, const char* mimeType, const char* extension) {
  size_t typeLength = strnlen(row.fileType, sizeof row.fileType);
  size_t extensionLength = strnlen(row.extension, sizeof row.extension);
  // Without this a blank row would pass both tests below and match every file.
  if (typeLength == 0 && extensionLength == 0) return false;
  if (typeLength > 0 && !MimeTypeMatches(row.fileType, mimeType)) return false;
  if (extensionLength > 0 && std::string_view(row.extension, extensionLength) != extension)
    return false;
  return true;
}

// Asks each builder of the chain in order; the first error stops the walk.
template <class Ask>
status_t CollectArgs(BuilderRec* chain, QoList* args, Ask ask) {
  for (BuilderRec* link = chain; link; link = link->next) {
    // A chain whose builders have gone with the add-ons asks nothing.
    if (!link->plugIn) continue;
    QoList scratch;
    status_t result = ask(link->plugIn, &scratch);
    // The items are handed over before the result is looked at, so what a builder added before it
    // failed still reaches `args`.
    for (int32_t i = 0; i < scratch.CountItems(); i++) args->AddItem(scratch.ItemAt(i));
    if (result != QO_OK) return result;
  }
  return QO_OK;
}

}  // namespace

void KzBuildCommander::SetTargetRows(const TargetRec* rows, int32_t count) {
  QoAutolock hold(prefsLock);
  // The list owns its records. Pointers that FindTargetRec gave out earlier are dead from here on,
  // so callers must not keep one across a change of rows.
  for (int32_t i = 0; i < targetRecs.CountItems(); i++) delete targetRecs.ItemAt(i);
  targetRecs.MakeEmpty();
  KzPlugInKeeper::MakeTargetRecs(rows, count, &targetRecs);
}

// The first matching row in list order wins, so the order of the rows decides between overlapping
// patterns. A null type or extension counts as empty. The result belongs to the list.
ProjectTargetRec* KzBuildCommander::FindTargetRec(const char* mimeType, const char* extension) {
  QoAutolock hold(prefsLock);
  for (int32_t i = 0; i < targetRecs.CountItems(); i++) {
    ProjectTargetRec* record = targetRecs.ItemAt(i);
    if (RowMatches(record->row, mimeType ? mimeType : "", extension ? extension : ""))
      return record;
  }
  return nullptr;
}

ProjectTargetRec* KzBuildCommander::FindTargetRecForEntry(const QoEntry* file) {
  if (!file || file->InitCheck() != QO_OK) return nullptr;
  std::string name = file->Name();
  if (name.empty()) return nullptr;
  QoNode node(file);
  std::string type;
  if (node.InitCheck() == QO_OK) {
    status_t typed = QoNodeInfo(&node).GetType(&type);
    // A file without a type is still looked up, by its extension alone; any other error in reading
    // the type ends the search. A node that can't be opened also leaves the type empty.
    if (typed != QO_OK && typed != QO_ENTRY_NOT_FOUND) return nullptr;
    if (typed != QO_OK) type.clear();
  }
  // Only what follows the last dot counts: "a.tar.gz" gives "gz", while "Makefile" and "name."
  // give an empty extension.
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  return FindTargetRec(type.c_str(), extension.c_str());
}

// This and the two collectors below differ only in the builder method they ask. Arguments arrive
// in chain order, and after an error `args` keeps those collected so far.
status_t KzBuildCommander::CollectPrecompileArgs(BuilderRec* chain, QoList* args,
                                                 const ProjectFileRecord* file) {
  return CollectArgs(chain, args, [file](KzPlugInBuilder* builder, QoList* scratch) {
    return builder->BuildPrecompileArgs(scratch, file);
  });
}

status_t KzBuildCommander::CollectCompileArgs(int32_t action, BuilderRec* chain, QoList* args,
                                              const ProjectFileRecord* file) {
  return CollectArgs(chain, args, [action, file](KzPlugInBuilder* builder, QoList* scratch) {
    return builder->BuildCompileArgs(scratch, action, file);
  });
}

status_t KzBuildCommander::CollectPostLinkArgs(BuilderRec* chain, QoList* args,
                                               const ProjectFileRecord* file) {
  return CollectArgs(chain, args, [file](KzPlugInBuilder* builder, QoList* scratch) {
    return builder->BuildPostLinkArgs(scratch, file);
  });
}

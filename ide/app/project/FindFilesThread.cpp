// The finder's walk of one access-path folder.
#include "ide/app/project/FindFilesThread.h"

#include <string>
#include <vector>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFile.h"
#include "platform/storage/Entry.h"

namespace {

// Binds the references of that name and tree, and takes them out of the list.
bool BindAll(KzSourceFileList* byName, const char* name, bool systemTree, const QoEntry& entry,
             bool onlyUnknownKind) {
  bool bound = false;
  int32_t index = 0;
  while (byName->FindFile(name, systemTree, &index)) {
    KzSourceFile* file = byName->ItemAt(index);
    if (onlyUnknownKind && file->kind != SourceKind::Unknown) break;
    file->SetLocation(&entry, false);
    byName->RemoveItem(index);
    bound = true;
  }
  return bound;
}

// A file met in a folder: a reference of the folder's tree takes it, or else one of the other
// tree whose content is not known yet.
void BindFile(KzSourceFileList* byName, const char* name, bool systemTree, const QoEntry& entry) {
  if (!BindAll(byName, name, systemTree, entry, false)) {
    BindAll(byName, name, !systemTree, entry, true);
  }
}

}  // namespace

KzFindFilesThread::KzFindFilesThread(KzProjectView* view)
    : KzThread("finder", QO_NORMAL_PRIORITY), projectView(view) {}

KzFindFilesThread::~KzFindFilesThread() { Kill(); }

int32_t KzFindFilesThread::Execute() {
  VisitedNodes visited;
  linkSeen = false;
  projectView->LocateFiles(this, &visited);
  // The lines are checked without the finder's own lock: each check waits for the window's lock,
  // and the window thread that deletes the finder must be able to cancel it meanwhile.
  for (int32_t index = 0; !Cancelled() && projectView->CheckNextLineKind(&index);) {
  }
  return 0;
}

void KzFindFilesThread::SearchFolder(KzSourceFileList* byName, QoList* withSlash,
                                     QoDirectory* folder, VisitedNodes* visited, bool recursive,
                                     bool systemTree) {
  if (Cancelled()) return;
  node_ref node;
  folder->GetNodeRef(&node);
  visited->push_back(node);

  std::vector<std::string> names;
  if (folder->GetNames(&names) != QO_OK) return;

  // The folder's own files first, so that a file here is bound before one of that name below it,
  // as a lookup by name would find it.
  std::vector<const std::string*> folders;
  for (const std::string& name : names) {
    QoEntry entry(folder, name.c_str());
    if (entry.InitCheck() != QO_OK) continue;
    if (entry.IsFile()) {
      BindFile(byName, name.c_str(), systemTree, entry);
    } else if (entry.IsDirectory()) {
      folders.push_back(&name);
    } else if (entry.IsSymLink()) {
      QoEntry target(folder, name.c_str(), true);
      if (target.InitCheck() != QO_OK) continue;
      // A link to a file binds the reference named like the link.
      if (target.IsFile()) BindFile(byName, name.c_str(), systemTree, entry);
      if (target.IsDirectory()) folders.push_back(&name);
    }
  }

  for (int32_t i = withSlash->CountItems() - 1; i >= 0; --i) {
    auto* file = static_cast<KzSourceFile*>(withSlash->ItemAt(i));
    if (file->kind != SourceKind::Unknown && file->systemTree != systemTree) continue;
    QoEntry entry;
    if (folder->FindEntry(file->name.data, &entry, false) == QO_OK && entry.IsFile()) {
      file->SetLocation(&entry, false);
      withSlash->RemoveItem(i);
    }
  }

  if (!recursive) return;
  for (const std::string* name : folders) {
    if (Cancelled()) return;
    QoEntry entry(folder, name->c_str());
    const bool isLink = entry.IsSymLink();
    QoEntry target(folder, name->c_str(), true);
    if (IsParenthesizedName(target.Name().c_str())) continue;
    QoDirectory sub(&target);
    if (sub.InitCheck() != QO_OK) continue;
    // Links may lead back up the tree, or twice to one folder.
    if (isLink) linkSeen = true;
    if ((linkSeen || isLink) && CheckVisitedNode(&sub, *visited)) continue;
    SearchFolder(byName, withSlash, &sub, visited, recursive, systemTree);
  }
}

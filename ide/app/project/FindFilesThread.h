// The finder: after a project is read, and after every Reset File Paths, a worker walks the
// access-path folders once and binds every cached file reference whose file it meets, so that
// later lookups by name need no disk search. Then it refreshes each file line's MIME type and
// class, one line at a time. The project view keeps the folder lists and the locking
// (KzProjectView::LocateFiles); the search of one folder is here.
//
// A folder's own files are bound before its sub-folders are entered, so that a name is bound to
// the same file as a lookup by name finds. Folders are read in name order.
#pragma once

#include "ide/app/services/Folders.h"
#include "ide/app/support/KzThread.h"

class KzProjectView;
class KzSourceFileList;
class QoList;

class KzFindFilesThread : public KzThread {
 public:
  explicit KzFindFilesThread(KzProjectView* view);
  // Cancels a running search and waits for its end.
  ~KzFindFilesThread() override;

  int32_t Execute() override;
  // The object outlives its thread; the project view deletes it.
  void LastCall() override {}

  // Binds the references of both lists that the folder holds and takes them out of their lists.
  // `byName` holds those whose names are plain names, sorted; `withSlash` those whose names are
  // relative paths. `visited` holds the folders searched so far in this run. The caller holds the
  // finder's own lock and then "filelist".
  void SearchFolder(KzSourceFileList* byName, QoList* withSlash, QoDirectory* folder,
                    VisitedNodes* visited, bool recursive, bool systemTree);

  KzProjectView* projectView;
  bool linkSeen = false;  // a link to a folder has been followed in this run
};

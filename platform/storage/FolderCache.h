// Work that asks of many files in few folders, such as a make, holds a QoFolderCache while it
// runs: the kit then resolves each folder's path once, at the first file asked of in it, and looks
// at the files in it through the folder held open. Only folders are remembered, never what a
// file holds or when it changed.
// What this process moves, renames or removes, other than plain files, forgets them at once; what
// another process does to the folders above the files is seen by the next cache that opens, and
// once the last cache has gone.
#pragma once

class QoFolderCache {
 public:
  QoFolderCache();
  ~QoFolderCache();
  QoFolderCache(const QoFolderCache&) = delete;
  QoFolderCache& operator=(const QoFolderCache&) = delete;
};

// A make asks of one file twice in a pass, as of an object whether it is there and then how old
// it is against what is linked from it. While a QoFileLooks is held, what QoEntry::GetKeptStat
// found at a path is kept until the holder forgets, which it must whenever another process may
// have changed the files since; a removal or a move by this process forgets at once. Only looks
// that found a file are kept, and nothing is kept while none is held.
class QoFileLooks {
 public:
  QoFileLooks();
  ~QoFileLooks();
  QoFileLooks(const QoFileLooks&) = delete;
  QoFileLooks& operator=(const QoFileLooks&) = delete;

  // Every look of every holder is made anew.
  void Forget();
};

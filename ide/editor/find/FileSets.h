// File sets: named, saved lists of files for the multi-file search, kept for the open project (in
// its settings) or for all projects (in the IDE's settings file), and the dialog that names one.
//
// The stored form of a list, in this host's order:
//   header   int32 number of sets, int32 1, int32 total length, 68 zero bytes
//   per set  int32 fileCount, int32 1, int32 dataLength, char[68] name, dataLength bytes of entries
//   entry    int16 entryLength (3 + the path's length with its NUL), uint8 flags, the path
#pragma once

#include <cstdint>
#include <vector>

#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"
#include "platform/app/Messenger.h"
#include "platform/interface/Window.h"

class KzSourceFileList;
class KzTextView;
class QoButton;
class QoMenu;
class QoRadioButton;

// Posted to the find window.
constexpr uint32_t kSaveFileSet = FourCC("SFst");    // string "File", bool "IsProjFile"
constexpr uint32_t kRemoveFileSet = FourCC("RFst");  // shows only that Option is held
constexpr uint32_t kFileSetChosen = FourCC("FSDe");  // pointer "source": the item
constexpr uint32_t kSaveFileSetClosed = FourCC("SFCl");

// The flags of an entry.
constexpr uint8_t kFileSetHeader = 0x1;      // the file's kind is a header
constexpr uint8_t kFileSetSystemTree = 0x2;  // with kFileSetHeader: in the system tree
constexpr uint8_t kFileSetNoProject = 0x4;   // added by the user, or loaded from a set

// One entry of a set, as read from its data.
struct FileSetEntry {
  uint8_t flags;
  const char* path;  // into the set's data
};

class KzFileSet {
 public:
  static constexpr int32_t kNameLength = 63;

  KzFileSet(const char* name, int32_t fileCount, std::vector<uint8_t> data);

  // The entries that fit the data; reading stops at the first that doesn't.
  std::vector<FileSetEntry> Entries() const;

  KzString name;
  int32_t fileCount;
  int32_t dataLength;
  std::vector<uint8_t> data;
};

class KzFileSetList {
 public:
  static constexpr int32_t kHeaderSize = 80;
  static constexpr int32_t kFirstSetItem = 3;  // after "Save", "Remove" and the separator

  KzFileSetList();
  ~KzFileSetList();
  KzFileSetList(const KzFileSetList&) = delete;
  KzFileSetList& operator=(const KzFileSetList&) = delete;

  void LoadGlobalSets();
  void SaveGlobalSets();
  // Makes a set of the files that still exist, and stores a global one at once.
  void AddFileSet(const char* name, bool isProject, KzSourceFileList* files);
  // The global list first, then the project's, by exact name.
  KzFileSet* FindSet(const char* name);
  // True when the removed set was a project set.
  bool RemoveSet(const char* name);
  // Empties the project list, then reads the stream into it.
  void SetProjectSets(const uint8_t* stream, int32_t length);
  std::vector<uint8_t> WriteProjectSets() const;
  // The menu's items from firstIndex on are replaced by the project's sets, then the global ones.
  void RebuildMenu(QoMenu* menu, int32_t firstIndex);

  // The stored form of a list, and its reading: sets are appended until one doesn't fit.
  static std::vector<uint8_t> WriteStream(const KzList<KzFileSet*>& sets);
  static void ReadStream(const uint8_t* stream, int32_t length, KzList<KzFileSet*>* sets);

  KzList<KzFileSet*> globalSets{20};
  KzList<KzFileSet*> projectSets{20};
};

// "Save A File Set": asks for a name and whether the set is the project's or everyone's.
class KzSaveFileSetWindow : public QoWindow {
 public:
  KzSaveFileSetWindow(QoWindow* findWindow, QoMenu* fileSets, bool projectOpen);
  ~KzSaveFileSetWindow() override;
  void MessageReceived(QoMessage* message) override;

 private:
  QoMessenger findWindow_;  // which may be gone first
  QoMenu* fileSets_;
  KzTextView* name_ = nullptr;
  QoRadioButton* projectButton_ = nullptr;
  QoRadioButton* globalButton_ = nullptr;
  QoButton* saveButton_ = nullptr;
};

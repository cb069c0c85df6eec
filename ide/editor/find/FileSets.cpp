// The file-set store and its stored form. A stream comes from a file or a project that may be
// damaged, so it is read by its lengths and counts only as far as they fit the bytes.
#include "ide/editor/find/FileSets.h"

#include <algorithm>
#include <cstring>

#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/widgets/KzTextView.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Look.h"
#include "platform/interface/Menu.h"
#include "platform/interface/ScrollBar.h"

namespace {

// Keeps global and project file sets in two lists that own their KzFileSet objects, and converts
// either list to and from the same byte stream. Global sets are loaded by the constructor and
// written back whole after an addition or removal, while project sets pass through SetProjectSets
// and WriteProjectSets, whose caller does the storing. Entries are unpacked from a set's bytes
// only on request. The dialog at the end never touches the lists: it checks the name against the
// find window's menu and sends the choice there as a message.
constexpr int32_t kStreamVersion = 1;
// With the three int32 fields before it (12 bytes), the name field fills the 80 bytes of
// kHeaderSize.
constexpr int32_t kStoredNameSize = 68;
constexpr int32_t kEntryHead = 3;  // entryLength and flags
// AddFileSet reserves at least this much; at 50 bytes a file the estimate overtakes it from 103
// files on (5150).
constexpr int32_t kMinimumBuffer = 5140;
constexpr int32_t kBytesPerFile = 50;
constexpr int32_t kRoomForEntry = 1028;

// Copies the bytes instead of casting the pointer, because entries of odd length can leave later
// fields unaligned.
int32_t ReadInt32(const uint8_t* at) {
  int32_t value;
  memcpy(&value, at, sizeof value);
  return value;
}

void AppendInt32(std::vector<uint8_t>* out, int32_t value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out->insert(out->end(), bytes, bytes + sizeof value);
}

void DeleteSets(KzList<KzFileSet*>* sets) {
  for (int32_t i = 0; i < sets->CountItems(); i++) delete sets->ItemAt(i);
  sets->MakeEmpty();
}

// The flags that a file of the find window's list is stored with.
uint8_t EntryFlags(const KzSourceFile* file) {
  // The order decides: a file without an owner gets 4 whatever its kind, an owned one of unknown
  // kind 0, and the rest 1, or 3 in the system tree.
  if (!file->owner) return kFileSetNoProject;
  if (file->kind == SourceKind::Unknown) return 0;
  return file->systemTree ? kFileSetHeader | kFileSetSystemTree : kFileSetHeader;
}

}  // namespace

// KzFileSet

KzFileSet::KzFileSet(const char* setName, int32_t count, std::vector<uint8_t> bytes)
    : fileCount(count), dataLength(int32_t(bytes.size())), data(std::move(bytes)) {
  // Names are cut at 63 bytes, and strnlen reads no further. In the initializers above, dataLength
  // takes the size before the vector is moved from only because the class declares it before data;
  // swapping the two members would break that.
  name.Set(setName, int32_t(strnlen(setName, kNameLength)));
}

// The returned paths point into this set's data, so they must not outlive the set or a change to
// its bytes. fileCount is only an upper limit here.
std::vector<FileSetEntry> KzFileSet::Entries() const {
  std::vector<FileSetEntry> entries;
  size_t at = 0;
  for (int32_t i = 0; i < fileCount && at + kEntryHead < data.size(); i++) {
    int16_t entryLength;
    memcpy(&entryLength, data.data() + at, sizeof entryLength);
    // An entry holds at least one byte of path, its NUL, and ends within the data.
    if (entryLength <= kEntryHead + 1 || at + size_t(entryLength) > data.size()) break;
    const char* path = reinterpret_cast<const char*>(data.data() + at + kEntryHead);
    // Without a NUL inside the entry, using the path as a C string would run on into the next
    // entry or past the data.
    if (memchr(path, '\0', entryLength - kEntryHead) == nullptr) break;
    entries.push_back({data[at + 2], path});
    // For the path "/a/b.c", entryLength is 3 + 7 = 10, so the next entry starts 10 bytes on.
    at += size_t(entryLength);
  }
  return entries;
}

// The stream

std::vector<uint8_t> KzFileSetList::WriteStream(const KzList<KzFileSet*>& sets) {
  // Two sets with 100 and 40 bytes of entries give 80 + 180 + 120 = 380.
  int64_t total = kHeaderSize;
  for (int32_t i = 0; i < sets.CountItems(); i++) total += kHeaderSize + sets.ItemAt(i)->dataLength;
  std::vector<uint8_t> out;
  out.reserve(size_t(total));
  AppendInt32(&out, sets.CountItems());
  AppendInt32(&out, kStreamVersion);
  AppendInt32(&out, int32_t(total));
  out.resize(kHeaderSize, 0);
  for (int32_t i = 0; i < sets.CountItems(); i++) {
    const KzFileSet* set = sets.ItemAt(i);
    // ReadStream relies on this field order: fileCount at offset 0, dataLength at 8, the name at
    // 12.
    AppendInt32(&out, set->fileCount);
    AppendInt32(&out, kStreamVersion);
    AppendInt32(&out, set->dataLength);
    char name[kStoredNameSize] = {};
    // The buffer starts zeroed and at most 67 bytes are copied, so the stored name always ends in
    // a NUL.
    memcpy(name, set->name.data, std::min(set->name.length, kStoredNameSize - 1));
    out.insert(out.end(), name, name + kStoredNameSize);
    out.insert(out.end(), set->data.begin(), set->data.end());
  }
  return out;
}

void KzFileSetList::ReadStream(const uint8_t* stream, int32_t length, KzList<KzFileSet*>* sets) {
  if (!stream || length < kHeaderSize) return;
  const int32_t count = ReadInt32(stream);
  // 64 bits wide, so that adding a dataLength near the int32 limit in the test below can't
  // overflow.
  int64_t at = kHeaderSize;
  for (int32_t i = 0; i < count && at + kHeaderSize <= length; i++) {
    const uint8_t* head = stream + at;
    const int32_t fileCount = ReadInt32(head);
    const int32_t dataLength = ReadInt32(head + 8);
    if (fileCount < 0 || dataLength < 0 || at + kHeaderSize + dataLength > length) return;
    char name[kStoredNameSize];
    memcpy(name, head + 12, kStoredNameSize);
    // A damaged stream may hold a name without a NUL, and the constructor expects a C string.
    name[kStoredNameSize - 1] = '\0';
    const uint8_t* data = head + kHeaderSize;
    sets->AddItem(new KzFileSet(name, fileCount, std::vector<uint8_t>(data, data + dataLength)));
    at += kHeaderSize + dataLength;
  }
}

// KzFileSetList

KzFileSetList::KzFileSetList() { LoadGlobalSets(); }

KzFileSetList::~KzFileSetList() {
  DeleteSets(&globalSets);
  DeleteSets(&projectSets);
}

// Appends to globalSets, so the list should be empty beforehand. A missing or unreadable record
// leaves it as it is.
void KzFileSetList::LoadGlobalSets() {
  ssize_t size = 0;
  if (!PrefsFileHas(kFileSetRecordName, kSettingsType, &size) || size <= 0) return;
  std::vector<uint8_t> stream(static_cast<size_t>(size));
  if (PrefsFileRead(kFileSetRecordName, kSettingsType, stream.data(), &size) != QO_OK) return;
  ReadStream(stream.data(), int32_t(size), &globalSets);
}

// An empty list still writes its 80-byte header, which replaces the old record, so that a removed
// last set doesn't come back at the next load.
void KzFileSetList::SaveGlobalSets() {
  const std::vector<uint8_t> stream = WriteStream(globalSets);
  PrefsFileWrite(kFileSetRecordName, kSettingsType, stream.data(), ssize_t(stream.size()));
}

// Copies the paths out of files, which stays the caller's. The name is not compared with existing
// sets here.
void KzFileSetList::AddFileSet(const char* name, bool isProject, KzSourceFileList* files) {
  std::vector<uint8_t> data;
  data.reserve(std::max(kBytesPerFile * files->CountItems(), kMinimumBuffer));
  int32_t written = 0;
  for (int32_t i = 0; i < files->CountItems(); i++) {
    KzSourceFile* file = files->ItemAt(i);
    char path[kSourcePathSize];
    if (file->GetPath(path) != QO_OK) continue;  // gone since it was listed
    // Doubles the space ahead of need; insert would grow the vector anyway, so this only affects
    // how often it reallocates.
    if (data.capacity() - data.size() < size_t(kRoomForEntry)) data.reserve(data.capacity() * 2);
    const int16_t entryLength = int16_t(strlen(path) + 1 + kEntryHead);
    const auto* lengthBytes = reinterpret_cast<const uint8_t*>(&entryLength);
    data.insert(data.end(), lengthBytes, lengthBytes + sizeof entryLength);
    data.push_back(EntryFlags(file));
    // The NUL is stored too, since Entries rejects a path without one.
    data.insert(data.end(), path, path + strlen(path) + 1);
    written++;
  }
  // Takes the count of files written, not listed, so that skipped files leave no gap between
  // fileCount and the entries.
  auto* set = new KzFileSet(name, written, std::move(data));
  if (isProject) {
    projectSets.AddItem(set);
  } else {
    globalSets.AddItem(set);
    SaveGlobalSets();
  }
}

KzFileSet* KzFileSetList::FindSet(const char* name) {
  // With the same name in both lists, the global set is the one found, and so the one RemoveSet
  // removes.
  for (const KzList<KzFileSet*>* list : {&globalSets, &projectSets}) {
    for (int32_t i = 0; i < list->CountItems(); i++) {
      if (list->ItemAt(i)->name == name) return list->ItemAt(i);
    }
  }
  return nullptr;
}

bool KzFileSetList::RemoveSet(const char* name) {
  KzFileSet* set = FindSet(name);
  if (!set) return false;
  // Whether the global list held the pointer tells which list the set belongs to. It leaves its
  // list before the delete below, so no list keeps a dangling pointer.
  const bool global = globalSets.RemoveItem(set);
  if (global) {
    SaveGlobalSets();
  } else {
    projectSets.RemoveItem(set);
  }
  delete set;
  // False therefore means either that a global set was removed or that no set had the name.
  return !global;
}

// A null stream, or one shorter than a header, just clears the project sets.
void KzFileSetList::SetProjectSets(const uint8_t* stream, int32_t length) {
  DeleteSets(&projectSets);
  ReadStream(stream, length, &projectSets);
}

std::vector<uint8_t> KzFileSetList::WriteProjectSets() const { return WriteStream(projectSets); }

// Removes at firstIndex repeatedly, because the later items move down each time, and deletes what
// it removes. Items before firstIndex stay.
void KzFileSetList::RebuildMenu(QoMenu* menu, int32_t firstIndex) {
  while (menu->CountItems() > firstIndex) delete menu->RemoveItem(firstIndex);
  for (const KzList<KzFileSet*>* list : {&projectSets, &globalSets}) {
    for (int32_t i = 0; i < list->CountItems(); i++) {
      menu->AddItem(new QoMenuItem(list->ItemAt(i)->name.data, new QoMessage(kFileSetChosen)));
    }
  }
}

// The "Save A File Set" dialog

namespace {

constexpr uint32_t kNameChanged = kTextChangedMessage;
constexpr uint32_t kScopeClicked = FourCC("RBCl");
constexpr uint32_t kSaveClicked = FourCC("OKOk");
constexpr uint32_t kCancelClicked = FourCC("CANc");

}  // namespace

// fileSets is borrowed from the find window and is read only while that window is locked.
KzSaveFileSetWindow::KzSaveFileSetWindow(QoWindow* findWindow, QoMenu* fileSets, bool projectOpen)
    : QoWindow(QoRect(0, 0, 279, 129), "Save A File Set", QO_TITLED_WINDOW,
               QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE),
      findWindow_(findWindow),
      fileSets_(fileSets) {
  auto* background = new QoView(Bounds(), "background", QO_FOLLOW_ALL, QO_WILL_DRAW);
  background->SetViewColor(Look::kPanel);
  AddChild(background);

  const QoFont bold = QoFont::Bold();
  auto* prompt = new QoStringView(QoRect(10, 8, 270, 24), "save", "Save this file set as:");
  prompt->SetFont(&bold);
  background->AddChild(prompt);

  name_ = new KzTextView(QoRect(0, 0, 252, 16), "Name", QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW);
  name_->SetFontAndColor(&bold, nullptr);
  // The same limit as KzFileSet's name, so a typed name isn't cut when the set is made.
  name_->SetMaxBytes(KzFileSet::kNameLength);
  name_->SetWordWrap(false);
  DisallowControlChars(name_);
  auto* box = new QoScrollView("box", name_, QO_FOLLOW_LEFT_TOP, 0, false, false);
  box->MoveTo(12, 30);
  background->AddChild(box);
  name_->SetTarget(this);

  projectButton_ = new QoRadioButton(QoRect(10, 56, 270, 74), "rb1", "Specific to this project",
                                     new QoMessage(kScopeClicked));
  globalButton_ = new QoRadioButton(QoRect(10, 74, 270, 92), "rb1", "Global, for all projects",
                                    new QoMessage(kScopeClicked));
  background->AddChild(projectButton_);
  background->AddChild(globalButton_);
  if (projectOpen) {
    projectButton_->SetValue(QO_CONTROL_ON);
  } else {
    globalButton_->SetValue(QO_CONTROL_ON);
    // With no project open the choice stays on global, and IsProjFile is sent as false.
    projectButton_->SetEnabled(false);
  }

  saveButton_ = new QoButton(QoRect(196, 98, 266, 120), "OK", "Save", new QoMessage(kSaveClicked));
  saveButton_->SetEnabled(false);
  background->AddChild(saveButton_);
  background->AddChild(
      new QoButton(QoRect(116, 98, 186, 120), "Cancel", "Cancel", new QoMessage(kCancelClicked)));
  SetDefaultButton(saveButton_);
  CenterWindowOnScreen(this);
  AddCommonFilter(new KzTextKeyFilter(this, kGlobalContext));
  name_->MakeFocus();
}

// Sent however the dialog ends; after a Save it follows kSaveFileSet, which is sent before Quit.
KzSaveFileSetWindow::~KzSaveFileSetWindow() { findWindow_.SendMessage(kSaveFileSetClosed); }

void KzSaveFileSetWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kNameChanged: saveButton_->SetEnabled(name_->TextLength() > 0); return;
    // Nothing to do yet: the choice is read from the button when Save is clicked.
    case kScopeClicked: return;
    case kSaveClicked: {
      const std::string name(name_->Text(), name_->TextLength());
      // Locking also shows whether the find window still exists. If it is gone, its menu can't be
      // relied on, and the dialog closes without saving.
      QoLooper* findWindow = findWindow_.LockTarget();
      if (!findWindow) {
        Quit();
        return;
      }
      const bool taken = fileSets_->FindItem(name.c_str()) != nullptr;
      // Released before the alert, so the find window isn't held up while the user reads it.
      findWindow->Unlock();
      if (taken) {
        KzAlert("Sorry, that name is already taken").Go();
        // The dialog stays open for another name.
        return;
      }
      QoMessage save(kSaveFileSet);
      save.AddString("File", name);
      save.AddBool("IsProjFile", projectButton_->Value() == QO_CONTROL_ON);
      findWindow_.SendMessage(&save);
      Quit();
      return;
    }
    case kCancelClicked: Quit(); return;
    default:
      if (!HandleWindowCommand(message, this)) QoWindow::MessageReceived(message);
  }
}

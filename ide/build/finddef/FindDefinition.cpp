// Find Definition: the lookup of a name in one file's browse data, the dialog that asks for a
// name, and the thread that has the project search its files.
#include "ide/app/services/FindDefinition.h"

#include <cstring>

#include "common/formats/BrowseData.h"
#include "common/support/CDemangle.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/support/TextHelpers.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/build/finddef/BrowseReader.h"
#include "platform/interface/Controls.h"
#include "platform/interface/ScrollBar.h"

namespace {

constexpr int32_t kNameSize = 256;
constexpr int32_t kSecondNameSize = 2048;
constexpr int16_t kNameByIndex = -1;
// The version of browse data that this reader knows, and where the header says whether the names
// stand in a table of their own.
constexpr uint32_t kBrowseVersion = 2;
constexpr int32_t kNamesByIdOffset = 10;

// The value starts at 0 because BrowseCopyBytes leaves it alone on failure. The bytes are taken in
// the host's order.
template <class Int>
Int ReadInt(BrowseCursor* cursor) {
  Int value = 0;
  BrowseCopyBytes(cursor, &value, sizeof value);
  return value;
}

// Steps over the rest of a class record: its bases and its members.
void SkipClass(BrowseCursor* cursor) {
  // Names vary in length, so they must be read to be stepped over; the text itself isn't used.
  char name[kNameSize];
  BrowseReadU32(cursor);
  for (uint8_t bases = BrowseReadByte(cursor); bases > 0 && !cursor->failed; --bases) {
    BrowseReadByte(cursor);  // access
    BrowseReadByte(cursor);  // virtual
    BrowseReadName(cursor, nullptr, name, kNameSize);
  }
  while (!cursor->failed) {
    switch (BrowseMember(BrowseReadByte(cursor))) {
      case BrowseMember::End: return;
      case BrowseMember::Function:
        BrowseReadByte(cursor);
        for (int word = 0; word < 4; ++word) BrowseReadU32(cursor);  // flags, id, start, end
        break;
      case BrowseMember::Data:
        BrowseReadByte(cursor);
        for (int word = 0; word < 3; ++word) BrowseReadU32(cursor);  // flags, start, end
        BrowseReadName(cursor, nullptr, name, kNameSize);
        break;
      // The length of an unknown member can't be known, so nothing after it could be read rightly.
      // Failing the cursor makes BrowseScanRecords give up.
      default: cursor->failed = true; return;
    }
  }
}

// The second name is demangled only when the first doesn't match. An empty second name matches
// nothing.
bool NamesMatch(const char* name, const char* recordName, const char* secondName) {
  if (CompareStringsOrdered(name, recordName) == 0) return true;
  if (!*secondName) return false;
  char demangled[kSecondNameSize];
  CDemangle_Name(secondName, demangled, sizeof demangled);
  return CompareStringsOrdered(name, demangled) == 0;
}

}  // namespace

uint8_t BrowseReadByte(BrowseCursor* cursor) { return ReadInt<uint8_t>(cursor); }
uint16_t BrowseReadU16(BrowseCursor* cursor) { return ReadInt<uint16_t>(cursor); }
uint32_t BrowseReadU32(BrowseCursor* cursor) { return ReadInt<uint32_t>(cursor); }

void BrowseCopyBytes(BrowseCursor* cursor, void* destination, int32_t n) {
  // Compared with the bytes left, as position + n could overflow. A failure leaves the position
  // where it was, and every later copy fails too.
  if (cursor->failed || n < 0 || n > cursor->length - cursor->position) {
    cursor->failed = true;
    return;
  }
  std::memcpy(destination, cursor->data + cursor->position, size_t(n));
  cursor->position += n;
}

bool BrowseReadName(BrowseCursor* cursor, const void*, char* buffer, int32_t size) {
  *buffer = '\0';
  // A signed length comes first. A positive one is followed by that many characters and a NUL, 0
  // by nothing at all, and -1 by a 4-byte index.
  auto length = int16_t(BrowseReadU16(cursor));
  if (length == kNameByIndex) {
    BrowseReadU32(cursor);  // the index into a name table, of which there is none
  } else if (length < kNameByIndex) {
    cursor->failed = true;
  } else if (length > 0) {
    // A name of 300 characters in a buffer of 256 keeps 255 and then steps over 46 bytes: the
    // other 45 and the NUL. The cursor so reaches the next field however much was cut.
    int32_t kept = length < size ? length : size - 1;
    BrowseCopyBytes(cursor, buffer, kept);
    if (cursor->failed) return false;
    buffer[kept] = '\0';
    // The rest of a name that does not fit, and its NUL.
    if (length + 1 - kept > cursor->length - cursor->position) {
      cursor->failed = true;
    } else {
      cursor->position += length + 1 - kept;
    }
  }
  if (cursor->failed) *buffer = '\0';
  return !cursor->failed;
}

// Each record has a common start, up to its two names, and a tail that depends on its kind. The
// tail must be read even when the name doesn't match, since that alone brings the cursor to the
// next record.
bool BrowseScanRecords(const char* name, bool includeStatics, BrowseCursor* cursor,
                       const void* nameTable, int32_t* offset, bool* isFunction) {
  char recordName[kNameSize], secondName[kSecondNameSize];
  *offset = -1;
  for (;;) {
    auto kind = BrowseKind(BrowseReadByte(cursor));
    if (cursor->failed || kind == BrowseKind::End) return false;
    BrowseReadU16(cursor);
    uint16_t secondFile = BrowseReadU16(cursor);
    uint32_t start = BrowseReadU32(cursor);
    BrowseReadU32(cursor);  // end
    BrowseReadU32(cursor);  // 0
    if (!BrowseReadName(cursor, nameTable, recordName, kNameSize) ||
        !BrowseReadName(cursor, nameTable, secondName, kSecondNameSize)) {
      return false;
    }
    // Only noted here: whether the record counts depends on its kind and on flags that are still
    // to be read.
    bool match = secondFile == 1 && NamesMatch(name, recordName, secondName);
    bool counts = false;
    switch (kind) {
      case BrowseKind::Function: {
        uint32_t flags = BrowseReadU32(cursor);
        BrowseReadU32(cursor);  // the function's number
        // A static function is passed over unless the caller wants statics, and the scan goes on
        // to a later record of the same name.
        counts = match && (includeStatics || !(flags & kBrowseStatic));
        *isFunction = true;
        break;
      }
      case BrowseKind::Variable: {
        uint32_t storage = BrowseReadU32(cursor);
        counts = match && (includeStatics || !(storage & kBrowseStatic));
        *isFunction = false;
        break;
      }
      case BrowseKind::Constant:
        // Constants carry no flag to test here and count only when statics are wanted.
        counts = match && includeStatics;
        *isFunction = false;
        break;
      // These define no function or data object, and are stepped over.
      case BrowseKind::Class: SkipClass(cursor); break;
      case BrowseKind::Macro:
      case BrowseKind::Enum:
      case BrowseKind::Typedef: break;
      case BrowseKind::Template: BrowseReadByte(cursor); break;
      // The tail of an unknown kind has no known length, so the scan can't go on.
      default: return false;
    }
    // A matching record whose tail is cut short is not reported.
    if (cursor->failed) return false;
    // isFunction may have been set by records that didn't count, so it means something only when
    // the result is true.
    if (counts) {
      *offset = int32_t(start);
      return true;
    }
  }
}

bool FindDefinitionInBrowseData(const void* data, size_t length, const char* name,
                                bool includeStatics, int32_t* offset, bool* isFunction) {
  // The cursor counts in int32_t, hence the upper limit.
  if (!data || length < BrowseHeader::kSize || length > size_t(INT32_MAX)) return false;
  BrowseCursor cursor = {static_cast<const uint8_t*>(data), 0, int32_t(length)};
  uint32_t magic = BrowseReadU32(&cursor);
  uint32_t version = BrowseReadU32(&cursor);
  // Setting the position skips part of the header; the read that follows is still held within the
  // length.
  cursor.position = kNamesByIdOffset;
  uint16_t namesById = BrowseReadU16(&cursor);
  // Data with names in a table are refused, because BrowseReadName would give each indexed name as
  // empty and none could match.
  if (magic != BrowseHeader::kMagic || version != kBrowseVersion || namesById != 0) return false;
  cursor.position = int32_t(BrowseHeader::kSize);
  // The scan writes to locals, so the caller's values stay untouched when it finds nothing.
  int32_t found = -1;
  bool function = false;
  if (!BrowseScanRecords(name, includeStatics, &cursor, nullptr, &found, &function)) return false;
  *offset = found;
  *isFunction = function;
  // A start of 0xFFFFFFFF turns into -1 and so counts as not found.
  return found != -1;
}

namespace {

constexpr uint32_t kFindClicked = FourCC("OKOk");
constexpr uint32_t kCancelClicked = FourCC("CANc");
constexpr rgb_color kDialogGrey = {235, 235, 235, 255};
constexpr int32_t kMostNameBytes = 63;

}  // namespace

KzFindDefinitionWindow::KzFindDefinitionWindow(QoLooper* owner)
    : QoWindow(QoRect(0, 0, 280, 90), "Find Definition", QO_TITLED_WINDOW,
               QO_NOT_ZOOMABLE | QO_NOT_H_RESIZABLE, QO_CURRENT_WORKSPACE),
      owner_(owner) {
  auto* top = new QoView(Bounds(), "ourtopview", QO_FOLLOW_ALL, QO_WILL_DRAW);
  SetViewAndLowColor(top, kDialogGrey);
  AddChild(top);

  auto* label = new QoStringView(QoRect(10, 8, 270, 24), "Open", "Find Definition for:");
  QoFont bold = label->Font();
  bold.SetFamilyAndStyle(bold.Family(), "Bold");
  label->SetFont(&bold);
  SetViewAndLowColor(label, kDialogGrey);
  top->AddChild(label);

  nameField_ = new KzTextView(QoRect(12, 30, 268, 46), "Name", QO_FOLLOW_LEFT_RIGHT,
                              QO_WILL_DRAW | QO_NAVIGABLE);
  nameField_->SetMaxBytes(kMostNameBytes);
  nameField_->Select(0, 0);
  auto* box =
      new QoScrollView("box", nameField_, QO_FOLLOW_LEFT_RIGHT, 0, false, false, QO_FANCY_BORDER);
  top->AddChild(box);
  nameField_->SetTarget(this);

  findButton_ = new QoButton(QoRect(190, 58, 268, 80), "OK", "Find", new QoMessage(kFindClicked));
  auto* cancel =
      new QoButton(QoRect(100, 58, 178, 80), "Cancel", "Cancel", new QoMessage(kCancelClicked));
  top->AddChild(cancel);
  top->AddChild(findButton_);
  SetDefaultButton(findButton_);
  AddCommonFilter(new KzTextKeyFilter(this, kGlobalContext));
  nameField_->MakeFocus();
  CenterWindowOnScreen(this);
}

void KzFindDefinitionWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    // Find is enabled only while the field holds text.
    case kTextChangedMessage: findButton_->SetEnabled(nameField_->TextLength() > 0); return;
    case kFindClicked: {
      QoMessage find(kFindDefinition);
      find.AddString("Text", nameField_->Text());
      // Posted before the window asks itself to quit, so the owner gets the name ahead of
      // kFindDefinitionClosed.
      owner_->PostMessage(&find);
      PostMessage(QO_QUIT_REQUESTED);
      return;
    }
    case kCancelClicked: PostMessage(QO_QUIT_REQUESTED); return;
    // Window commands get the first try; what they don't handle goes to the base class.
    default:
      if (!HandleWindowCommand(message, this)) QoWindow::MessageReceived(message);
  }
}

// Find and Cancel both end here. Returning false keeps the window object alive, only hidden, and
// the owner is told each time.
bool KzFindDefinitionWindow::QuitRequested() {
  owner_->PostMessage(kFindDefinitionClosed);
  Hide();
  return false;
}

// The project and the window are kept as plain pointers that the task doesn't delete; the project
// must exist for as long as Execute runs.
KzFindDefinitionTask::KzFindDefinitionTask(const char* name, KzProjectView* project,
                                           QoWindow* textWindow)
    : KzThread("finddefinition", QO_NORMAL_PRIORITY),
      project_(project),
      textWindow_(textWindow),
      name_(name) {}

// A task deleted by another thread stops before its name goes.
KzFindDefinitionTask::~KzFindDefinitionTask() { Kill(); }

int32_t KzFindDefinitionTask::Execute() {
  // Runs on the task's own thread. The task passes itself along with the name, and the returned 0
  // says nothing about whether a definition was found.
  project_->FindDefinition(name_.data, textWindow_, this);
  return 0;
}

// The source file line: its set-up, its block in the project file, its row and its target record.
// Its build jobs are in SourceFileLineJobs.cpp, its definition search in SourceFileDefinitions.cpp.
#include "ide/app/project/SourceFileLine.h"

#include <cstdlib>
#include <cstring>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/project/BigEndian.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectFormat.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/support/TextHelpers.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/widgets/KzPathMenu.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Roster.h"
#include "platform/interface/Font.h"
#include "platform/interface/Menu.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"

namespace {

// Tags of the blocks nested in a line's own block. Write emits them and ReadBlocks switches on
// them; a tag that ReadBlocks doesn't know is skipped, so changing a value loses that part of
// every project saved before.
constexpr uint32_t kFileTag = FourCC("KSFl");
constexpr uint32_t kDependencyTag = FourCC("SrFl");
constexpr uint32_t kMimeTag = FourCC("Mime");
constexpr uint32_t kBrowseTag = FourCC("Brws");
constexpr uint32_t kOpenFile = FourCC("OpFi");
constexpr uint32_t kTouchFile = FourCC("Tuch");

// The stage that each block tag stands for.
constexpr struct {
  uint32_t tag;
  int32_t stage;
} kStageOfTag[] = {
    {kIgnoredLineTag, TargetStage::Ignored},   {kPrecompileLineTag, TargetStage::Precompile},
    {kSourceLineTag, TargetStage::Compile},    {kLibraryLineTag, TargetStage::Link},
    {kPostLinkLineTag, TargetStage::PostLink},
};

// Context clicks: Control or Option held, or the secondary button.
constexpr uint32_t kPathPopupModifiers = 0x44;
// One of the two bits of kPathPopupModifiers; ClaimsClick tests it alone.
constexpr uint32_t kControlKey = 0x04;
constexpr uint32_t kPrimaryButton = 1;
constexpr uint32_t kSecondaryButton = 2;

constexpr float kCheckMarkLeft = 5;
constexpr size_t kMaxReportLength = 511;

// Whether the row of a file of this MIME type shows its name in the fixed-width font.
bool IsTextType(const char* type) { return std::strncmp(type, "text/", 5) == 0; }

// System-tree files first, then by name ignoring letter case.
int CompareDependencies(const void* a, const void* b) {
  // The list holds pointers and the sort passes the address of each, hence the two levels of
  // indirection.
  const auto* first = *static_cast<KzSourceFile* const*>(a);
  const auto* second = *static_cast<KzSourceFile* const*>(b);
  if (first->systemTree != second->systemTree) return first->systemTree ? -1 : 1;
  return CompareStringsNoCase(first->name.data, second->name.data);
}

}  // namespace

// Set-up

KzSourceFileLine::KzSourceFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                                   KzProjectView* projectView, ProjectTargetRec* record,
                                   const char* name)
    : KzProjectLine(group, projectView),
      targetRecord(record),
      tag(kSourceLineTag),
      dependencies(50, true) {
  // The file must be set before Init runs, which takes the file kind and the MIME type from it.
  file = new KzSourceFile(entry, systemTree, projectView, name);
  Init();
}

// `blockTag` matters only to the old formats, where it tells the length of the header. For newer
// ones the block holds a fixed header followed by tagged blocks, read in that order.
KzSourceFileLine::KzSourceFileLine(KzSectionLine* group, KzProjectView* projectView,
                                   KzBlockFile* blockFile, uint32_t blockTag, int32_t version)
    : KzProjectLine(group, projectView), tag(kSourceLineTag), dependencies(50, true) {
  if (version <= 2) {
    ReadOldFormat(blockFile, blockTag);
    return;
  }
  // Zeroed, so that bytes which a failed read doesn't fill decode as 0.
  uint8_t bytes[FileLineHeader::kSize] = {};
  // A header cut short counts as touched, so that the file is built again.
  const bool whole = blockFile->ReadBytes(sizeof bytes, bytes) == 0;
  FileLineHeader header;
  const uint8_t* next = bytes;
  // Fields visits the members in their stored order and each moves `next` by its own size: six of
  // 4 bytes make the 24 of kSize. A member added to Fields needs kSize raised with it, here and in
  // Write.
  header.Fields([&]<class Field>(Field& field) {
    field = BigEndian_Load<Field>(next);
    next += sizeof field;
  });
  codeSize = header.codeSize;
  dataSize = header.dataSize;
  touched = !whole || (header.flags & FileLineHeader::kTouched) != 0;
  lastCompile = FileTime_FromSeconds(header.lastCompile);
  ReadBlocks(blockFile);
  // Only after ReadBlocks, since the name that gives the kind comes with the file's block. In a
  // constructor the call reaches this class's version, also when a derived line is being made.
  UpdateFileKind();
}

KzSourceFileLine::~KzSourceFileLine() { std::free(browseData); }

// Puts the line in the state of a file never compiled: touched, so that the next make builds it,
// and with no compile time. The browse data pointer is dropped without being freed, so the line
// must hold none when this is called. The target record is left as it is.
void KzSourceFileLine::Init() {
  browseData = nullptr;
  browseSize = 0;
  touched = true;
  compiling = false;
  lastCompile = 0;
  jobStart = 0;
  jobKind = 0;
  tag = kSourceLineTag;
  UpdateFileKind();
  if (file) file->GetMimeType(mimeType);
}

// Reads blocks until NextBlock finds no more; they may come in any order. Of several MIME blocks
// the last one counts, while dependency blocks add up.
void KzSourceFileLine::ReadBlocks(KzBlockFile* blockFile) {
  uint32_t blockTag = 0;
  while (blockFile->NextBlock(&blockTag) == 0) {
    switch (blockTag) {
      case kFileTag:
        delete file;
        file = KzSourceFile::ReadFromBlockFile(blockFile, projectView);
        break;
      case kDependencyTag: {
        SourceFileRecord record;
        KzString name;
        // A dependency without a name can't be looked up: it is dropped.
        if (SourceFile_ReadStored(blockFile, &record, &name)) {
          // The stored record serves only to look up the project's own KzSourceFile, which is what
          // the list refers to.
          dependencies.AddStoredFile(projectView->FindSourceFileFromRecord(name.data, &record));
        }
        break;
      }
      case kMimeTag: {
        char type[1024] = "";
        blockFile->ReadString(type, sizeof type);
        mimeType = type;
        break;
      }
      case kBrowseTag: {
        const uint32_t length = blockFile->CurrentLength();
        // malloc may return null for 0 bytes, so an empty block asks for 1. Such a block leaves
        // browseSize 0, which Write takes as no browse data. It has to be malloc because the line
        // releases the data with free.
        void* data = std::malloc(length ? length : 1);
        // The earlier data is replaced only once the new data has been read whole.
        if (blockFile->ReadBytes(length, data) == 0) {
          std::free(browseData);
          browseData = data;
          browseSize = int32_t(length);
        } else {
          std::free(data);
        }
        break;
      }
      default: break;
    }
    // Done for every tag, also the unknown ones and those whose reading failed, so that the next
    // NextBlock starts behind this block.
    blockFile->ExitBlock(blockTag);
  }
}

// The old layout has no tagged blocks for files: a header of 3 or 6 words, the line's own file
// record, one record for each dependency, then perhaps a browse block. No MIME type is stored, so
// mimeType stays empty here.
void KzSourceFileLine::ReadOldFormat(KzBlockFile* blockFile, uint32_t blockTag) {
  const bool shortHeader =
      blockTag == FourCC("PCHF") || blockTag == FourCC("shlb") || blockTag == FourCC("File");
  int32_t words[6] = {};
  const int32_t wordCount = shortHeader ? 3 : 6;
  bool whole = true;
  // The first failed read stops the others, and the words not read stay 0.
  for (int32_t i = 0; i < wordCount; ++i) whole = whole && blockFile->ReadInt32(&words[i]) == 0;
  codeSize = words[0];
  dataSize = words[1];
  const int32_t dependencyCount = words[2];
  // A short header leaves words 3 to 5 at 0: not touched, never compiled, and records of format 1.
  // With six words, flags of 0x80000001 mean touched and records of format 2.
  const uint32_t flags = uint32_t(words[4]);
  touched = !whole || (flags & FileLineHeader::kTouched) != 0;
  lastCompile = FileTime_FromSeconds(uint32_t(words[5]));
  const int32_t format = (flags & FileLineHeader::kCurrentFormat) ? 2 : 1;

  file = KzSourceFile::ReadOldRecord(blockFile, projectView, format);
  // The stored count is not trusted: the block's end ends the records too.
  for (int32_t i = 0; file && i < dependencyCount; ++i) {
    KzSourceFile* stored = KzSourceFile::ReadOldRecord(blockFile, projectView, format);
    if (stored == nullptr) break;
    // `stored` is only a carrier for the lookup; its name and record must be used before it is
    // deleted.
    const SourceFileRecord record = stored->Record();
    dependencies.AddFile(projectView->FindSourceFileFromRecord(stored->name.data, &record));
    delete stored;
  }
  uint32_t next = 0;
  if (blockFile->BytesLeft() > 0 && blockFile->NextBlock(&next) == 0) {
    if (next == kBrowseTag) {
      const uint32_t length = blockFile->CurrentLength();
      browseData = std::malloc(length ? length : 1);
      if (blockFile->ReadBytes(length, browseData) == 0) {
        browseSize = int32_t(length);
      } else {
        std::free(browseData);
        browseData = nullptr;
      }
    }
    blockFile->ExitBlock(next);
  }
  // Init can't be used for these: it would also reset the browse data, the touched flag and the
  // compile time just read.
  targetRecord = nullptr;
  compiling = false;
  jobStart = 0;
  jobKind = 0;
  tag = kSourceLineTag;
  UpdateFileKind();
}

void KzSourceFileLine::UpdateFileKind() { fileKind = file ? FileKindOfName(file->name.data) : 0; }

// The pointer is into the file's own name, so it holds only as long as the file and its name do.
const char* KzSourceFileLine::Name() { return file ? file->name.data : ""; }

// The project file

status_t KzSourceFileLine::Write(KzBlockFile* blockFile) {
  // Held to the end, so that no job can book its results between the header and the blocks that
  // follow it.
  QoAutolock guard(projectView->FileListLock());
  FileLineHeader header;
  header.codeSize = codeSize;
  header.dataSize = dataSize;
  header.dependencyCount = dependencies.CountItems();
  header.flags = FileLineHeader::kCurrentFormat | (touched ? FileLineHeader::kTouched : 0);
  header.lastCompile = uint32_t(FileTime_ToSeconds(lastCompile));
  uint8_t bytes[FileLineHeader::kSize];
  uint8_t* next = bytes;
  header.Fields([&]<class Field>(Field& field) {
    BigEndian_Store<Field>(next, field);
    next += sizeof field;
  });

  // The first failure skips all later steps, the closing of open blocks included, and its status
  // is returned. The header bytes must come before any nested block, as the reading constructor
  // takes them first.
  status_t status = blockFile->BeginBlock(tag);
  if (status == 0) status = blockFile->WriteBytes(sizeof bytes, bytes);
  if (status == 0) status = blockFile->BeginBlock(kMimeTag);
  // Written even when the type is empty, unlike the file and browse blocks, which are left out
  // when there is nothing to store.
  if (status == 0) status = blockFile->WriteString(mimeType.data);
  if (status == 0) status = blockFile->EndBlock(0);
  if (status == 0 && file) {
    status = blockFile->BeginBlock(kFileTag);
    if (status == 0) status = file->Write(blockFile);
    if (status == 0) status = blockFile->EndBlock(0);
  }
  for (int32_t i = 0; status == 0 && i < dependencies.CountItems(); ++i) {
    status = blockFile->BeginBlock(kDependencyTag);
    if (status == 0) status = dependencies.ItemAt(i)->Write(blockFile);
    if (status == 0) status = blockFile->EndBlock(0);
  }
  if (status == 0 && browseData && browseSize > 0) {
    status = blockFile->BeginBlock(kBrowseTag);
    if (status == 0) status = blockFile->WriteBytes(uint32_t(browseSize), browseData);
    if (status == 0) status = blockFile->EndBlock(0);
  }
  if (status == 0) status = blockFile->EndBlock(0);
  return status;
}

// The target record

void KzSourceFileLine::FindTargetRecord(KzBuildCommander* commander) {
  // The commander is given the MIME type and the text after the last dot: "gz" for "a.tar.gz". A
  // name without a dot is passed whole, as "Makefile" is.
  const char* name = Name();
  const char* dot = std::strrchr(name, '.');
  targetRecord = commander->FindTargetRec(mimeType.data, dot ? dot + 1 : name);
  if (targetRecord == nullptr) ReportNoTargetRecord();
}

void KzSourceFileLine::SetTargetRecord(ProjectTargetRec* record) {
  targetRecord = record;
  if (targetRecord == nullptr) ReportNoTargetRecord();
}

void KzSourceFileLine::ReportNoTargetRecord() {
  // The escapes here and below are the UTF-8 bytes of the curly quotation marks around the name.
  KzString text("The file \xE2\x80\x9C");
  text += Name();
  text +=
      "\xE2\x80\x9D has no matching target record.\nCheck the target records in the Targets "
      "preferences panel\nand the mime type of the file.";
  InfoStruct info;
  // The report is cut at 511 bytes, which only a very long file name can bring about.
  std::memcpy(info.text, text.data, std::min(size_t(text.length), kMaxReportLength));
  info.textOnly = 1;
  KzMessageWindow::HideMessages(kMessageKindInfo, false);
  KzMessageWindow* window = KzMessageWindow::Instance();
  // Without a message window the report is dropped; the target record stays null either way.
  if (window == nullptr) return;
  QoMessage message(kAddInfoMessages);
  message.AddData("InfoStruct", kInfoStructType, &info, sizeof info);
  window->PostMessage(&message);
  window->PostMessage(kShowAndActivate);
}

// A tag that isn't in the table counts as a source to compile.
int32_t KzSourceFileLine::StageOfTag() const {
  for (const auto& entry : kStageOfTag) {
    if (entry.tag == tag) return entry.stage;
  }
  return TargetStage::Compile;
}

// The builder is that of the record's `chain`. Null stands for both a missing record and a record
// without a chain, so callers need just one test.
KzPlugInBuilder* KzSourceFileLine::Builder() {
  if (targetRecord == nullptr || targetRecord->chain == nullptr) return nullptr;
  return targetRecord->chain->plugIn;
}

bool KzSourceFileLine::HasBuilder() { return Builder() != nullptr; }

bool KzSourceFileLine::UsesFileCache() {
  KzPlugInBuilder* builder = Builder();
  return builder && (builder->IsIDEAware() & KzIdeAware::UsesFileCache) != 0;
}

bool KzSourceFileLine::HasResources() {
  return targetRecord && (targetRecord->row.flags & TargetRec::kHasResources) != 0;
}

// The lock is released on return, so the caller works with a copy that a later change of the file
// doesn't reach. ShowPathPopup asks for the reference as added, Open for the other one.
bool KzSourceFileLine::GetFileRef(entry_ref* ref, bool asAdded) {
  QoAutolock guard(projectView->FileListLock());
  if (file == nullptr) return false;
  return (asAdded ? file->GetEntryRef(ref) : file->GetRef(ref)) == 0;
}

bool KzSourceFileLine::GetFilePath(char* path) {
  QoAutolock guard(projectView->FileListLock());
  return file && file->GetPath(path) == 0;
}

void KzSourceFileLine::GetFileRecord(ProjectFileRecord* record) {
  // On return `name` points into the record's own `path`. A plain copy of the record would still
  // point into the first one, so it needs its `name` set anew.
  std::memset(record, 0, sizeof *record);
  if (!GetFilePath(record->path)) record->path[0] = '\0';
  // The name is the path's tail when the path ends with it; else, as for a link named unlike its
  // target, the path's last component.
  const size_t pathLength = std::strlen(record->path);
  const size_t nameLength = file ? size_t(file->name.length) : 0;
  // For "/home/a/main.cpp" and the name "main.cpp", 16 - 8 puts the tail at offset 8, just behind
  // a slash. The minimum keeps the pointer inside the path when the name is longer, and the test
  // that the name is shorter makes tail[-1] valid. A name such as "sub/a.h" keeps its folder this
  // way.
  const char* tail = record->path + pathLength - std::min(pathLength, nameLength);
  if (pathLength == 0) {
    record->name = record->path;
  } else if (nameLength > 0 && nameLength < pathLength && tail[-1] == '/' &&
             std::strcmp(tail, file->name.data) == 0) {
    record->name = tail;
  } else {
    // Relies on the path holding a slash, as a full path does.
    record->name = std::strrchr(record->path, '/') + 1;
  }
  record->fileType = 0;
  // This is the build stage from the block tag, not the line's own fileKind, which comes from the
  // file name.
  record->fileKind = StageOfTag();
  record->hasResources = HasResources();
  record->pathIndex = 0;
}

bool KzSourceFileLine::UpdateMimeType(const TargetRec* rows, int32_t count) {
  if (file == nullptr) return false;
  QoAutolock guard(projectView->FileListLock());
  KzString type;
  status_t status = file->GetMimeType(type);
  // Both an empty type and a missing one have the file typed from the target rows, and the type is
  // then read again. Other errors go straight to the return below and leave the line's type alone.
  if ((status == QO_OK && type.length == 0) || status == QO_ENTRY_NOT_FOUND) {
    char path[kSourcePathSize];
    if (file->GetPath(path) == 0) {
      QoEntry entry(path);
      SetFileTypeFromTargets(&entry, rows, count);
      status = file->GetMimeType(type);
    }
  }
  if (status != QO_OK || type == mimeType) return false;
  mimeType = type;
  return true;
}

// Dependencies

void KzSourceFileLine::UpdateDependencies() {
  // The lock is not held here while the builder looks for the dependencies; GetFilePath takes it
  // briefly for the path and ReplaceDependencies for the exchange.
  KzPlugInBuilder* builder = Builder();
  char path[kSourcePathSize];
  if (builder == nullptr || !GetFilePath(path)) return;
  QoList refs(20);
  // When the builder fails, the line keeps the dependencies it had.
  if (builder->GetDependencies(path, &refs) == 0) {
    KzSourceFileList found(50, true);
    for (int32_t i = 0; i < refs.CountItems(); ++i) {
      const auto* ref = static_cast<const entry_ref*>(refs.ItemAt(i));
      QoEntry entry(ref);
      if (!entry.Exists()) continue;
      const bool systemTree = projectView->IsSystemFile(&entry);
      found.AddFile(projectView->FindSourceFile(ref->name.c_str(), systemTree, true));
    }
    ReplaceDependencies(&found);
  }
  // The list holds plain pointers, so the references are freed here, after success and failure
  // alike.
  for (int32_t i = 0; i < refs.CountItems(); ++i) delete static_cast<entry_ref*>(refs.ItemAt(i));
}

// The argument must not be the line's own list, which is emptied before the copying starts.
// Emptying and filling under one lock keeps Write from saving a half-filled list.
void KzSourceFileLine::ReplaceDependencies(KzSourceFileList* list) {
  QoAutolock guard(projectView->FileListLock());
  dependencies.MakeEmpty();
  for (int32_t i = 0; i < list->CountItems(); ++i) dependencies.AddItem(list->ItemAt(i));
}

void KzSourceFileLine::ClearDependencies(bool emptyList) {
  QoAutolock guard(projectView->FileListLock());
  // The browse data goes in either case; `emptyList` decides only about the dependencies.
  std::free(browseData);
  browseData = nullptr;
  browseSize = 0;
  if (emptyList) dependencies.MakeEmpty();
}

void KzSourceFileLine::GetDependencyRefs(QoList* refs) {
  QoAutolock guard(projectView->FileListLock());
  for (int32_t i = 0; i < dependencies.CountItems(); ++i) {
    entry_ref ref;
    if (dependencies.ItemAt(i)->GetRef(&ref) == 0) refs->AddItem(new entry_ref(ref));
  }
}

// The row

void KzSourceFileLine::Draw(QoRect frame, QoRect update, QoView* view) {
  if (file == nullptr) return;
  // The layout gives the box relative to the row, so it is moved to where the row is drawn.
  const QoRect box = ProjectLine_Layout().popupBox.OffsetByCopy(frame.left, frame.top);
  if (compiling) ProjectLine_DrawCheckMark(view, {frame.left + kCheckMarkLeft, box.top});
  const QoFont nameFont = IsTextType(mimeType.data) ? QoFont::Fixed() : QoFont::Bold();
  view->SetFont(&nameFont);
  DrawName(frame, update, view, Name());
  // Set again whatever the name used, since a bold name would otherwise leave its font for the
  // sizes.
  const QoFont fixed = QoFont::Fixed();
  view->SetFont(&fixed);
  DrawSizes(frame, update, view);
  view->DrawBitmap(ProjectLine_FileBoxBitmap(), QoPoint(box.left, box.top + 1));
}

bool KzSourceFileLine::MouseDown(QoRect frame, QoPoint where, bool, uint32_t modifiers,
                                 uint32_t buttons) {
  const QoRect box = ProjectLine_Layout().popupBox;
  // The vertical position is made relative to the row, as the layout's box is.
  if (box.Contains({where.x, where.y - frame.top})) {
    KzPopupMenu menu("header", false, false);
    // FillPopupMenu has let go of the file list lock when it returns, so jobs can book their
    // results while the menu is open.
    FillPopupMenu(&menu);
    menu.SetTargetForItems(projectView->Window());
    menu.Go(projectView->ConvertToScreen(QoPoint(box.right + 3, frame.top + box.top)));
    return false;
  }
  ShowPathPopup(where, modifiers, buttons, projectView);
  return false;
}

// A click in the popup box is claimed whatever the buttons. Elsewhere the secondary button counts
// only with no modifier held, and the primary one only with Control.
bool KzSourceFileLine::ClaimsClick(QoRect frame, QoPoint where, bool, uint32_t modifiers,
                                   uint32_t buttons) {
  if (ProjectLine_Layout().popupBox.Contains({where.x, where.y - frame.top})) return true;
  if ((buttons & kSecondaryButton) && modifiers == 0) return true;
  return (buttons & kPrimaryButton) && (modifiers & kControlKey);
}

void KzSourceFileLine::ShowPathPopup(QoPoint where, uint32_t modifiers, uint32_t buttons,
                                     QoView* view) {
  entry_ref ref;
  if (!((modifiers & kPathPopupModifiers) || (buttons & kSecondaryButton))) return;
  if (!GetFileRef(&ref, true)) return;
  KzPathPopup popup("", &ref);
  KzPathPopup::InvokeItem(popup.Go(view->ConvertToScreen(where)));
}

void KzSourceFileLine::Open() {
  entry_ref ref;
  if (!GetFileRef(&ref, false)) {
    KzAlert("File not found.").Go();
    return;
  }
  // A file without a known MIME type is treated as text and goes to the application as a message;
  // only a type known to be something else is handed to the roster.
  if (mimeType.length > 0 && !IsTextType(mimeType.data)) {
    QoRoster::Open(&ref);
    return;
  }
  QoMessage message(kOpenFile);
  message.AddRef("refs", &ref);
  message.AddBool("IsProjFile", true);
  if (qo_app) qo_app->PostMessage(&message);
}

void KzSourceFileLine::FillPopupMenu(QoMenu* menu) {
  auto* touch = new QoMessage(kTouchFile);
  touch->AddString("File", Name());
  menu->AddItem(new QoMenuItem("Touch", touch));
  menu->AddSeparatorItem();
  QoAutolock guard(projectView->FileListLock());
  // A copy is sorted, so the line's own list keeps its order, which is also the order in which
  // Write stores it.
  KzList<KzSourceFile*> sorted(dependencies);
  sorted.SortItems(CompareDependencies);
  for (int32_t i = 0; i < sorted.CountItems(); ++i) {
    KzSourceFile* dependency = sorted.ItemAt(i);
    entry_ref ref;
    // Dependencies that can't be located get no item, so the menu may show fewer than the line
    // holds.
    if (dependency->GetRef(&ref) != 0) continue;
    KzString label;
    // Labels look like includes: a system file shows as <stdio.h>, one of the project's as plain
    // name.
    if (dependency->systemTree) label += "<";
    label += dependency->name;
    if (dependency->systemTree) label += ">";
    auto* message = new QoMessage(kOpenFile);
    message->AddRef("refs", &ref);
    menu->AddItem(new QoMenuItem(label.data, message));
  }
}

// The file lines of the stages other than compiling.
#include "ide/app/project/FileLines.h"

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/app/project/BigEndian.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/PlugInKeeper.h"
#include "platform/interface/Font.h"
#include "platform/interface/Screen.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/File.h"

namespace {

// The header of an object container: magic, processor, 0, version, total code size, total data
// size and member count, as big-endian words.
constexpr uint32_t kObjectContainerMagic = FourCC("KZOB");
constexpr uint32_t kObjectContainerHeaderSize = 28;
constexpr uint32_t kTotalCodeOffset = 16;
constexpr uint32_t kTotalDataOffset = 20;

}  // namespace

// KzIgnoreFileLine

KzIgnoreFileLine::KzIgnoreFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                                   KzProjectView* projectView, ProjectTargetRec* record,
                                   const char* name)
    : KzSourceFileLine(entry, systemTree, group, projectView, record, name) {
  SetUp();
}

KzIgnoreFileLine::KzIgnoreFileLine(KzSectionLine* group, KzProjectView* projectView,
                                   KzBlockFile* file, uint32_t tag, int32_t version)
    : KzSourceFileLine(group, projectView, file, tag, version) {
  SetUp();
}

void KzIgnoreFileLine::SetUp() {
  tag = kIgnoredLineTag;
  codeSize = kUnknownSize;
  dataSize = kUnknownSize;
}

void KzIgnoreFileLine::Draw(QoRect frame, QoRect update, QoView* view) {
  if (file == nullptr) return;
  const QoFont fixed = QoFont::Fixed();
  view->SetFont(&fixed);
  DrawName(frame, update, view, Name());
  DrawSizes(frame, update, view);
}

bool KzIgnoreFileLine::MouseDown(QoRect, QoPoint where, bool, uint32_t modifiers,
                                 uint32_t buttons) {
  ShowPathPopup(where, modifiers, buttons, projectView);
  return false;
}

// KzPCHFileLine

KzPCHFileLine::KzPCHFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                             KzProjectView* projectView, ProjectTargetRec* record, const char* name)
    : KzSourceFileLine(entry, systemTree, group, projectView, record, name) {
  SetUp();
}

KzPCHFileLine::KzPCHFileLine(KzSectionLine* group, KzProjectView* projectView, KzBlockFile* file,
                             uint32_t tag, int32_t version)
    : KzSourceFileLine(group, projectView, file, tag, version) {
  SetUp();
}

void KzPCHFileLine::SetUp() {
  tag = kPrecompileLineTag;
  codeSize = kUnknownSize;
  dataSize = kUnknownSize;
}

KzCompile* KzPCHFileLine::StartCompile(int32_t) {
  // Whatever was asked, a precompile line precompiles; its job kind stays as it was.
  jobStart = FileTime_Now();
  KzCompile* job = MakePrecompileJob();
  compiling = true;
  PostUpdate();
  return job;
}

KzCompile* KzPCHFileLine::MakePrecompileJob() {
  return MakeToolJob(ToolAction::Precompile, TargetStage::Precompile, ToolAction::Precompile);
}

bool KzPCHFileLine::NeedsPrecompile() {
  if (!HasBuilder() || targetRecord->row.stage != TargetStage::Precompile) return false;
  const bool needed =
      ChangedSinceLastCompile() || AskBuilder(ToolAction::Precompile, ToolAction::Precompile);
  if (needed) touched = true;
  return needed;
}

void KzPCHFileLine::CompileDone(status_t status, int32_t, int32_t,
                                KzSourceFileList* newDependencies) {
  if (status == 0) {
    {
      QoAutolock guard(projectView->FileListLock());
      lastCompile = jobStart;
      if (touches == touchesAtJob) touched = false;
      // The header that this precompiles is found afresh, under its own name.
      if (file) projectView->ForgetFileLocation(file->name.data);
      if (newDependencies) ReplaceDependencies(newDependencies);
    }
    PostToWindow(FourCC("Drty"));
  }
  compiling = false;
  PostToWindow(FourCC("OCDn"));
}

// KzLibraryFileLine

KzLibraryFileLine::KzLibraryFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                                     KzProjectView* projectView, ProjectTargetRec* record,
                                     const char* name)
    : KzSourceFileLine(entry, systemTree, group, projectView, record, name) {
  codeSize = 0;
  dataSize = 0;
  SetUp();
}

KzLibraryFileLine::KzLibraryFileLine(KzSectionLine* group, KzProjectView* projectView,
                                     KzBlockFile* file, uint32_t tag, int32_t version)
    : KzSourceFileLine(group, projectView, file, tag, version) {
  SetUp();
}

void KzLibraryFileLine::SetUp() {
  tag = kLibraryLineTag;
  ReadLibrarySizes();
}

void KzLibraryFileLine::ReadLibrarySizes() {
  char path[kSourcePathSize];
  if (!GetFilePath(path)) return;
  QoFile library(path, QO_READ_ONLY);
  uint8_t header[kObjectContainerHeaderSize];
  if (library.InitCheck() != QO_OK ||
      library.ReadAt(0, header, sizeof header) != ssize_t(sizeof header) ||
      BigEndian_Load<uint32_t>(header) != kObjectContainerMagic) {
    return;
  }
  codeSize = BigEndian_Load<int32_t>(header + kTotalCodeOffset);
  dataSize = BigEndian_Load<int32_t>(header + kTotalDataOffset);
}

void KzLibraryFileLine::Draw(QoRect frame, QoRect update, QoView* view) {
  if (file == nullptr) return;
  const QoFont bold = QoFont::Bold();
  view->SetFont(&bold);
  DrawName(frame, update, view, Name());
  const QoFont fixed = QoFont::Fixed();
  view->SetFont(&fixed);
  DrawSizes(frame, update, view);
}

bool KzLibraryFileLine::MouseDown(QoRect, QoPoint where, bool, uint32_t modifiers,
                                  uint32_t buttons) {
  ShowPathPopup(where, modifiers, buttons, projectView);
  return false;
}

void KzLibraryFileLine::Open() { beep(); }

KzCompile* KzLibraryFileLine::StartCompile(int32_t kind) {
  return kind == ToolAction::Disassemble ? KzSourceFileLine::StartCompile(kind) : nullptr;
}

bool KzLibraryFileLine::NeedsCompile() {
  if (touched) {
    {
      QoAutolock guard(projectView->FileListLock());
      ReadLibrarySizes();
      touched = false;
    }
    PostUpdate();
  }
  return false;
}

void KzLibraryFileLine::RemoveObjects() {
  QoAutolock guard(projectView->FileListLock());
  codeSize = 0;
  dataSize = 0;
  touched = true;
}

// KzPostLinkFileLine

KzPostLinkFileLine::KzPostLinkFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                                       KzProjectView* projectView, ProjectTargetRec* record,
                                       const char* name)
    : KzSourceFileLine(entry, systemTree, group, projectView, record, name) {
  tag = kPostLinkLineTag;
  codeSize = kUnknownSize;
  dataSize = kUnknownSize;
}

KzPostLinkFileLine::KzPostLinkFileLine(KzSectionLine* group, KzProjectView* projectView,
                                       KzBlockFile* file, uint32_t tag, int32_t version)
    : KzSourceFileLine(group, projectView, file, tag, version) {
  this->tag = kPostLinkLineTag;
}

KzCompile* KzPostLinkFileLine::StartCompile(int32_t kind) {
  if (kind != ToolAction::PostLink && kind != ToolAction::Compile) return nullptr;
  // A job asked as a compile is booked like one; the start time is not taken.
  jobKind = kind;
  KzCompile* job = MakePostLinkJob();
  compiling = true;
  PostUpdate();
  return job;
}

KzCompile* KzPostLinkFileLine::MakePostLinkJob() {
  return MakeToolJob(ToolAction::PostLink, TargetStage::Compile, ToolAction::PostLink);
}

void KzPostLinkFileLine::RemoveObjects() {
  QoAutolock guard(projectView->FileListLock());
  if (codeSize > 0) codeSize = 0;
  if (dataSize > 0) dataSize = 0;
  lastCompile = 0;
}

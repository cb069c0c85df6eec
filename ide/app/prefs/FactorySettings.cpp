// The factory settings. A cleared record is zero bytes throughout before its listed fields are set;
// the two records that are not cleared keep whatever their other bytes held.
#include "ide/app/prefs/FactorySettings.h"

#include <cstring>

#include "platform/interface/Font.h"

namespace {

// Shared by the editor record's legacyFlashDelay and the application record's flashDelay, so both
// start with the same value.
constexpr int32_t kFactoryFlashDelay = 10;
constexpr float kFactoryFontSize = 12.0f;

// Zeroes one whole object, padding included, so number fields that a caller doesn't set afterwards
// read as 0 and text fields as empty. It wipes earlier assignments too, so it has to run before
// any field is set.
template <class Record>
void Clear(Record* record) {
  std::memset(static_cast<void*>(record), 0, sizeof *record);
}

// Cuts the text to fit and always ends it: a 64-byte field keeps at most 63 characters. strncpy
// fills the rest of the field with zeros, so no tail of a longer old text remains, even in a
// record that wasn't cleared. The size comes from the array type, so a plain pointer is not
// accepted.
template <size_t size>
void CopyText(char (&field)[size], const char* text) {
  std::strncpy(field, text, size - 1);
  field[size - 1] = '\0';
}

// The family and style are asked of the system at each call, so these two factory values can
// differ between machines, unlike the font size.
void SetFixedFont(char (&family)[64], char (&style)[64]) {
  QoFont fixed = QoFont::Fixed();
  CopyText(family, fixed.Family());
  CopyText(style, fixed.Style());
}

// The loops copy no NUL; the zeroed row supplies it, as "lib" fills three characters and the zero
// after them ends the text. In the constant table below, a text longer than its field writes out
// of bounds during constant evaluation and stops the build. One that fills its field exactly would
// compile, but without an end.
constexpr TargetRec Row(MakeStage stage, uint16_t flags, const char* extension, const char* tool,
                        const char* fileType) {
  TargetRec row{};
  row.stage = uint8_t(stage);
  row.flags = flags;
  for (size_t i = 0; extension[i]; ++i) row.extension[i] = extension[i];
  for (size_t i = 0; tool[i]; ++i) row.toolName[i] = tool[i];
  for (size_t i = 0; fileType[i]; ++i) row.fileType[i] = fileType[i];
  return row;
}

using enum MakeStage;
constexpr const char* kText = "text/*";
constexpr const char* kLibrary = "application/x-kz-linklibrary";
constexpr const char* kX86Library = "application/x-kz-library-x86";

// Rows 7 and 9 are the same; stored tables count on 26 rows.
constexpr TargetRec kFactoryRows[] = {
    Row(Link, 0, "", "kzldx86", "application/x-vnd.Qo-peexecutable"),
    Row(Link, 0, "a", "kzldx86", kLibrary),
    Row(Link, 0, "LIB", "kzldx86", kLibrary),
    Row(Link, 0, "o", "kzldx86", kX86Library),
    Row(Link, 0, "lib", "kzldx86", kX86Library),
    Row(Compile, 0, "c", "kzccx86", kText),
    Row(Compile, 0, "cc", "kzccx86", kText),
    Row(Compile, 0, "c++", "kzccx86", kText),
    Row(Link, 0, "class", "javalink", ""),
    Row(Compile, 0, "c++", "kzccx86", kText),
    Row(Compile, 0, "cp", "kzccx86", kText),
    Row(Compile, 0, "cpp", "kzccx86", kText),
    Row(Link, 0, "def", "kzldx86", kText),
    Row(Ignored, 0, "doc", "", kText),
    Row(Ignored, 0, "exp", "", kText),
    Row(Ignored, 0, "h", "", kText),
    Row(Ignored, 0, "html", "", kText),
    Row(Compile, 0, "java", "javac", kText),
    Row(Precompile, 0, "pch", "kzccx86", kText),
    Row(Precompile, 0, "pch++", "kzccx86", kText),
    Row(Link, 0, "zip", "javalink", ""),
    Row(Link, 0, "", "kzldx86", "application/x-xcoff"),
    Row(Link, 0, "so", "kzldx86", ""),
    Row(Link, 0, "xcoff", "kzldx86", ""),
    Row(Link, 0, "xcof", "kzldx86", ""),
    Row(PostLink, TargetRec::kHasResources, "rsrc", "", ""),
};
static_assert(std::size(kFactoryRows) == 26);

// Relies on the zeroed record for the end of the text, as Row does.
constexpr AccessPathData Path(int32_t kind, bool recursive, const char* path) {
  AccessPathData data{};
  data.kind = kind;
  data.recursive = recursive;
  for (size_t i = 0; path[i]; ++i) data.path[i] = path[i];
  return data;
}

constexpr int32_t kAbsolutePath = 0;
constexpr int32_t kProjectPath = 3;

constexpr AccessPathData kFactorySystemPaths[] = {
    Path(kAbsolutePath, true, "/boot/develop/headers/qo"),
    Path(kAbsolutePath, false, "/boot/develop/headers/cpp"),
    Path(kAbsolutePath, false, "/boot/develop/headers/posix"),
    Path(kAbsolutePath, false, "/boot/develop/lib"),
    Path(kAbsolutePath, false, "/boot/qoos/system/lib"),
};
constexpr AccessPathData kFactoryProjectPath = Path(kProjectPath, true, "{project}");

}  // namespace

void EditorPrefsDefaults(EditorPrefs* prefs) {
  prefs->version = kSettingsVersion;
  prefs->useDocumentFont = 1;
  prefs->useProjectFont = 0;
  prefs->useNewProjectsFont = 0;
  prefs->legacyFlashDelay = kFactoryFlashDelay;
  prefs->legacyBalanceWhileTyping = 1;
  const uint8_t reserved[] = {0, 1, 1, 1};
  // Copies four bytes, the size of the local array and not of the field.
  std::memcpy(prefs->reserved13, reserved, sizeof reserved);
}

void FontPrefsDefaults(FontPrefs* prefs) {
  Clear(prefs);
  prefs->version = kSettingsVersion;
  prefs->size = kFactoryFontSize;
  // SettingsRecord_IsUsable rejects a tab size of 0, so the cleared value can't stay.
  prefs->tabSize = 4;
  prefs->autoIndent = 1;
  SetFixedFont(prefs->family, prefs->style);
}

void AppEditorPrefsDefaults(AppEditorPrefs* prefs) {
  Clear(prefs);
  prefs->version = kSettingsVersion;
  prefs->backgroundColor = {255, 255, 255, 255};
  prefs->hiliteColor = {216, 216, 216, 255};
  prefs->flashDelay = kFactoryFlashDelay;
  prefs->balanceWhileTyping = 1;
  prefs->relaxedPopupParsing = 1;
  prefs->sortFunctionPopup = 0;
  prefs->reserved19 = 1;
  prefs->rememberSelection = 1;
  prefs->reserved21[0] = 1;
  prefs->reserved21[1] = 1;
}

// Leaves the colour zero in every channel, alpha included; a caller that needs a visible colour
// sets it afterwards.
void SyntaxStyleDefaults(SyntaxStyle* style) {
  Clear(style);
  style->size = kFactoryFontSize;
  SetFixedFont(style->family, style->style);
}

void SyntaxPrefsDefaults(SyntaxPrefs* prefs) {
  constexpr rgb_color kColors[] = {
      {0, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {144, 144, 144, 255}};
  Clear(prefs);
  prefs->version = kSettingsVersion;
  prefs->useSyntaxStyling = 1;
  for (size_t slot = 0; slot < std::size(kColors); ++slot) {
    // Clears the whole style, so the colour has to follow it. Slot 1, for example, gets the fixed
    // font at 12 points and then red.
    SyntaxStyleDefaults(&prefs->styles[slot]);
    prefs->styles[slot].color = kColors[slot];
  }
}

void PrivatePrefsDefaults(PrivatePrefs* prefs) {
  Clear(prefs);
  prefs->version = kSettingsVersion;
  prefs->debuggerEnabled = 1;
}

void BuildExtrasPrefsDefaults(BuildExtrasPrefs* prefs) {
  Clear(prefs);
  prefs->version = kSettingsVersion;
  // At least 1 is needed: SettingsRecord_IsUsable refuses the 0 that clearing leaves.
  prefs->concurrentCompiles = 1;
}

// Both path counts stay 0, so the record describes empty lists. The factory paths are not counted
// here and come from the two access path functions at the end.
void AccessPathsPrefsDefaults(AccessPathsPrefs* prefs) {
  Clear(prefs);
  prefs->version = AccessPathsPrefs::kVersion;
}

// The count and the rows come from the same table and must stay together. Values are in host
// order; PrefsFileWriteTarget swaps its own copies and takes the count from the rows again.
void TargetDefaults(Target* target, TargetBlock* rows) {
  Clear(target);
  target->version = kSettingsVersion;
  target->rowCount = int32_t(std::size(kFactoryRows));
  CopyText(target->linkerName, "kzldx86");
  rows->assign(std::begin(kFactoryRows), std::end(kFactoryRows));
}

void OpenSelectionPrefsDefaults(OpenSelectionPrefs* prefs) {
  Clear(prefs);
  prefs->version = kSettingsVersion;
  CopyText(prefs->lastExtension, ".h");
}

void ProjectPrefsDefaults(ProjectPrefs* prefs) {
  Clear(prefs);
  prefs->version = kSettingsVersion;
  CopyText(prefs->outputName, "Application");
  // A four-character code, copied without the literal's NUL, as is fileType below; neither should
  // be read as a C string.
  std::memcpy(prefs->creator, "????", 4);
  prefs->concurrentCompiles = 1;
  std::memcpy(prefs->fileType, "QAPP", 4);
  prefs->debuggerEnabled = 1;
  CopyText(prefs->mimeType, "application/x-qo-executable");
}

void LanguagePrefsDefaults(LanguagePrefs* prefs) {
  constexpr uint8_t kOptions[] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0};
  // The options are matched by position. A change in the size of the field stops the build until
  // this list follows, but a mere reordering goes unnoticed.
  static_assert(sizeof kOptions == sizeof LanguagePrefs::options);
  Clear(prefs);
  prefs->version = kSettingsVersion;
  CopyText(prefs->prefixFile, "QoHeadersx86");
  std::memcpy(prefs->options, kOptions, sizeof kOptions);
}

void WarningsPrefsDefaults(WarningsPrefs* prefs) {
  Clear(prefs);
  prefs->version = kSettingsVersion;
}

// Nothing is cleared first, so the zeros have to be written out: without those lines word4,
// bytes16 and word24 would keep their old contents.
void ProcessorPrefsDefaults(ProcessorPrefs* prefs) {
  const uint8_t options8[] = {0, 1, 1, 0, 0};
  prefs->version = kSettingsVersion;
  prefs->word4 = 0;
  std::memcpy(prefs->options8, options8, sizeof options8);
  std::memset(prefs->bytes16, 0, sizeof prefs->bytes16);
  prefs->options20[0] = 1;
  prefs->options20[1] = 0;
  prefs->word24 = 0;
}

void LinkerPrefsDefaults(LinkerPrefs* prefs) {
  const uint8_t options[] = {0, 1, 1, 0, 1, 1};
  Clear(prefs);
  prefs->version = kSettingsVersion;
  std::memcpy(prefs->options, options, sizeof options);
  CopyText(prefs->mainEntry, "__start");
  CopyText(prefs->terminationRoutine, "_term_routine_");
  CopyText(prefs->initialisationRoutine, "_init_routine_");
}

void PEFPrefsDefaults(PEFPrefs* prefs) {
  Clear(prefs);
  prefs->version = kSettingsVersion;
}

// The span views a constant table that lives as long as the program, so it can be kept; a caller
// that wants to change rows needs its own copy, as TargetDefaults makes.
std::span<const TargetRec> FactoryTargetRows() { return kFactoryRows; }
std::span<const AccessPathData> FactorySystemAccessPaths() { return kFactorySystemPaths; }
const AccessPathData& FactoryProjectAccessPath() { return kFactoryProjectPath; }

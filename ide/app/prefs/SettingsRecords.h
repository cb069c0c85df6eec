// The settings records: fixed-size, versioned records that the IDE stores as attributes of its
// settings file, as blocks of project files, and hands between windows as fields of settings
// messages. In memory and in messages a record is in the host's byte order; stored, it is
// big-endian, but for a few words that older files hold in the order of the machine that wrote
// them.
//
// Each record lists its fields in layout order in `Fields`. The list gives the record's stored
// size, which is checked against its layout, and it drives the conversions: a field of two or more
// bytes changes byte order unless the list marks it `AsHeld`; bytes, texts and colours never
// change. A record taken from outside the process has the last byte of every text array set to NUL.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/app/Geometry.h"
#include "platform/kernel/FourCC.h"

// A type code held as its four characters at increasing addresses on every host, so that its
// value is that of FourCC() only on a big-endian machine.
constexpr type_code SettingsRecord_ReadingOrderCode(const char (&text)[5]) {
  type_code code = FourCC(text);
  return std::endian::native == std::endian::little ? __builtin_bswap32(code) : code;
}

// The type of settings attributes and of settings fields in messages.
constexpr type_code kSettingsType = SettingsRecord_ReadingOrderCode("KZPr");
// The type of the window records of the settings file ("OpenSelection", "Find").
constexpr type_code kWindowRecordType = SettingsRecord_ReadingOrderCode("pref");
// The types of the tool records that the compiler and linker add-ons own.
constexpr type_code kCompilerRecordType = FourCC("kzcc");
constexpr type_code kLinkerRecordType = FourCC("kzld");

constexpr int32_t kSettingsVersion = 7;

// Marks a field that keeps, when stored, the byte order in which it is held.
template <class Field>
struct AsHeld {
  Field& field;
};
template <class Field>
AsHeld(Field&) -> AsHeld<Field>;

namespace settings_record {

template <class Field>
struct IsAsHeld : std::false_type {};
template <class Field>
struct IsAsHeld<AsHeld<Field>> : std::true_type {};

template <class Field>
concept HasFields = requires(Field& field) {
  field.Fields([](auto&&...) {});
};

template <class Field>
constexpr size_t StoredSize(const Field& field) {
  if constexpr (IsAsHeld<Field>::value) {
    return sizeof field.field;
  } else {
    return sizeof field;
  }
}

// Reverses the bytes of every converted field, recursing into nested records and their arrays.
struct Swap {
  template <class Field>
  void One(Field& field) const {
    if constexpr (IsAsHeld<std::remove_const_t<Field>>::value) {
      return;
    } else if constexpr (HasFields<Field>) {
      field.Fields(*this);
    } else if constexpr (std::is_array_v<Field>) {
      using Element = std::remove_extent_t<Field>;
      if constexpr (HasFields<Element> || (std::is_arithmetic_v<Element> && sizeof(Element) > 1)) {
        for (auto& element : field) One(element);
      }
    } else if constexpr (std::is_arithmetic_v<Field> && sizeof(Field) > 1) {
      if constexpr (std::endian::native == std::endian::little) {
        auto* bytes = reinterpret_cast<unsigned char*>(&field);
        for (size_t i = 0; i < sizeof field / 2; ++i) {
          std::swap(bytes[i], bytes[sizeof field - 1 - i]);
        }
      }
    }
  }
  template <class... Fields>
  void operator()(Fields&&... fields) const {
    (One(fields), ...);
  }
};

// Ends every text array of a record, and of its nested records, with a NUL.
struct EndTexts {
  template <class Field>
  void One(Field& field) const {
    if constexpr (HasFields<Field>) {
      field.Fields(*this);
    } else if constexpr (std::is_array_v<Field>) {
      using Element = std::remove_extent_t<Field>;
      if constexpr (std::is_same_v<Element, char>) {
        field[std::extent_v<Field> - 1] = '\0';
      } else if constexpr (HasFields<Element>) {
        for (auto& element : field) One(element);
      }
    }
  }
  template <class... Fields>
  void operator()(Fields&&... fields) const {
    (One(fields), ...);
  }
};

}  // namespace settings_record

// The number of bytes that a record's field list covers; it must be the record's size.
template <class Record>
constexpr size_t SettingsRecord_FieldBytes() {
  Record record{};
  size_t bytes = 0;
  record.Fields([&](auto&&... fields) { bytes = (settings_record::StoredSize(fields) + ...); });
  return bytes;
}

// Sets the last byte of every text array to NUL, so that a record from a file or a message can be
// read as text.
template <class Record>
void SettingsRecord_EndTexts(Record& record) {
  record.Fields(settings_record::EndTexts());
}

// Copies a record from stored or sent bytes: false when there are fewer bytes than the record
// holds (a longer one is read in part). The texts are ended; the byte order is left as it was.
template <class Record>
bool SettingsRecord_Take(std::span<const std::byte> bytes, Record* record) {
  if (bytes.size() < sizeof(Record)) return false;
  std::memcpy(static_cast<void*>(record), bytes.data(), sizeof(Record));
  SettingsRecord_EndTexts(*record);
  return true;
}

// The two conversions of a record that is stored the same way in both directions.
template <class Record>
struct StoredRecord {
  // After reading: from big-endian to the host's order.
  void SwapBigToHost() { static_cast<Record*>(this)->Fields(settings_record::Swap()); }
  // Before writing: from the host's order to big-endian.
  void SwapHostToBig() { static_cast<Record*>(this)->Fields(settings_record::Swap()); }
};

// A record that is only read from older files, and converted once.
template <class Record>
struct ReadOnlyRecord {
  void SwapBigToHost() { static_cast<Record*>(this)->Fields(settings_record::Swap()); }
};

#define SETTINGS_RECORD_CHECK(Record, size)                                      \
  static_assert(sizeof(Record) == (size) && std::is_standard_layout_v<Record> && \
                std::is_trivially_copyable_v<Record> &&                          \
                SettingsRecord_FieldBytes<Record>() == sizeof(Record))

// How text windows choose their font. Only one of the three choices is set.
struct EditorPrefs : StoredRecord<EditorPrefs> {
  static constexpr const char* kName = "EditorPrefs";
  int32_t version;
  uint8_t useDocumentFont;
  uint8_t useProjectFont;
  uint8_t useNewProjectsFont;
  uint8_t reserved7;
  // Older records kept the blink delay of brace balancing here, in the order of their machine.
  int32_t legacyFlashDelay;
  uint8_t legacyBalanceWhileTyping;
  uint8_t reserved13[4];
  uint8_t reserved17[3];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, useDocumentFont, useProjectFont, useNewProjectsFont, reserved7,
          AsHeld{legacyFlashDelay}, legacyBalanceWhileTyping, reserved13, reserved17);
  }
};
SETTINGS_RECORD_CHECK(EditorPrefs, 20);
static_assert(offsetof(EditorPrefs, legacyFlashDelay) == 8);
static_assert(offsetof(EditorPrefs, reserved13) == 13);

// The editor's font.
struct FontPrefs : StoredRecord<FontPrefs> {
  static constexpr const char* kName = "FontPrefs";
  int32_t version;
  float size;
  int32_t tabSize;
  uint8_t autoIndent;
  uint8_t padding13[3];
  char family[64];
  char style[64];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, size, tabSize, autoIndent, padding13, family, style);
  }
};
SETTINGS_RECORD_CHECK(FontPrefs, 144);
static_assert(offsetof(FontPrefs, family) == 16 && offsetof(FontPrefs, style) == 80);

// Editor behaviour and colours of the whole application.
struct AppEditorPrefs : StoredRecord<AppEditorPrefs> {
  static constexpr const char* kName = "AppEditorPrefs";
  int32_t version;
  rgb_color backgroundColor;
  rgb_color hiliteColor;
  int32_t flashDelay;
  uint8_t balanceWhileTyping;
  uint8_t relaxedPopupParsing;
  uint8_t sortFunctionPopup;
  uint8_t reserved19;
  uint8_t rememberSelection;
  uint8_t reserved21[2];
  uint8_t padding23;

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, backgroundColor, hiliteColor, flashDelay, balanceWhileTyping,
          relaxedPopupParsing, sortFunctionPopup, reserved19, rememberSelection, reserved21,
          padding23);
  }
};
SETTINGS_RECORD_CHECK(AppEditorPrefs, 24);
static_assert(offsetof(AppEditorPrefs, flashDelay) == 12);
static_assert(offsetof(AppEditorPrefs, rememberSelection) == 20);

// The record of older settings files that AppEditorPrefs begins like; its bytes are taken as they
// are stored.
struct ColorPrefs {
  static constexpr const char* kName = "ColorPrefs";
  int32_t version;
  rgb_color backgroundColor;
  rgb_color hiliteColor;

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, backgroundColor, hiliteColor);
  }
};
SETTINGS_RECORD_CHECK(ColorPrefs, 12);

// One style of syntax styling.
struct SyntaxStyle : StoredRecord<SyntaxStyle> {
  float size;
  rgb_color color;
  char family[64];
  char style[64];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(size, color, family, style);
  }
};
SETTINGS_RECORD_CHECK(SyntaxStyle, 136);

// The styles are text, comments, keywords and strings; the fifth is unused and kept as stored.
enum class SyntaxStyleSlot : int32_t { Text, Comments, Keywords, Strings, Reserved, Count };

struct SyntaxPrefs : StoredRecord<SyntaxPrefs> {
  static constexpr const char* kName = "SyntaxPrefs";
  int32_t version;
  uint8_t useSyntaxStyling;
  uint8_t padding5[3];
  SyntaxStyle styles[int32_t(SyntaxStyleSlot::Count)];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, useSyntaxStyling, padding5, styles);
  }
};
SETTINGS_RECORD_CHECK(SyntaxPrefs, 688);
static_assert(offsetof(SyntaxPrefs, styles) == 8);

struct PrivatePrefs : StoredRecord<PrivatePrefs> {
  static constexpr const char* kName = "PrivatePrefs";
  int32_t version;
  // Run starts the debugger and Debug runs plainly.
  uint8_t debuggerEnabled;
  uint8_t padding5[3];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, debuggerEnabled, padding5);
  }
};
SETTINGS_RECORD_CHECK(PrivatePrefs, 8);

struct BuildExtrasPrefs : StoredRecord<BuildExtrasPrefs> {
  static constexpr const char* kName = "BuildExtrasPrefs";
  int32_t version;
  int32_t concurrentCompiles;

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, concurrentCompiles);
  }
};
SETTINGS_RECORD_CHECK(BuildExtrasPrefs, 8);

// The access paths' option and the numbers of paths in "AccessPathsData".
struct AccessPathsPrefs : StoredRecord<AccessPathsPrefs> {
  static constexpr const char* kName = "AccessPathsPrefs";
  static constexpr int32_t kVersion = 6;
  int32_t version;
  uint8_t treatIncludesAsQuoted;
  uint8_t padding5[3];
  int32_t systemPathCount;
  int32_t projectPathCount;

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, treatIncludesAsQuoted, padding5, systemPathCount, projectPathCount);
  }
};
SETTINGS_RECORD_CHECK(AccessPathsPrefs, 16);

// One access path. "AccessPathsData" is the system paths followed by the project paths; the
// settings file keeps it as held in memory, project files keep `kind` big-endian.
struct AccessPathData {
  static constexpr const char* kListName = "AccessPathsData";
  int32_t kind;  // how `path` is rooted; absolute, or at the project or the IDE
  uint8_t recursive;
  char path[259];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(kind, recursive, path);
  }
  // Before writing into a project file, and after reading from one.
  void SwapToDisk() { Fields(settings_record::Swap()); }
  void SwapToHost() { Fields(settings_record::Swap()); }
};
SETTINGS_RECORD_CHECK(AccessPathData, 264);
static_assert(offsetof(AccessPathData, path) == 5);

// What a target row's stage puts a file through in a make.
enum class MakeStage : uint8_t { Ignored, Precompile, Compile, Link, PostLink };

// One row of the target table: which tool handles which file.
struct TargetRec : StoredRecord<TargetRec> {
  static constexpr uint16_t kHasResources = 0x0001;
  uint8_t reserved0;
  uint8_t stage;  // a MakeStage
  uint16_t flags;
  // Without its dot; an empty one matches by file type only.
  char extension[8];
  // The builder; empty for none.
  char toolName[64];
  // "text/*" matches every text type; empty for none.
  char fileType[64];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(reserved0, stage, flags, extension, toolName, fileType);
  }
};
SETTINGS_RECORD_CHECK(TargetRec, 140);
static_assert(offsetof(TargetRec, flags) == 2 && offsetof(TargetRec, extension) == 4 &&
              offsetof(TargetRec, toolName) == 12 && offsetof(TargetRec, fileType) == 76);

// The rows of a target table, stored as "TargetBlock" beside "Target".
using TargetBlock = std::vector<TargetRec>;

// The target table's record. The rows live beside it; the word where older programs kept their
// address is written 0 and never read.
struct Target {
  static constexpr const char* kName = "Target";
  static constexpr const char* kRowsName = "TargetBlock";
  // Older tables are discarded, and 5 and 6 upgraded.
  static constexpr int32_t kOldestKeptVersion = 5;
  int32_t version;
  int32_t rowCount;
  uint32_t rows;
  char linkerName[64];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, rowCount, AsHeld{rows}, linkerName);
  }
  // The record first, then as many of the rows as its count (now readable) names.
  void SwapBigToHost(std::span<TargetRec> rowsBeside);
  // The rows first, while the count can be read, then the record.
  void SwapHostToBig(std::span<TargetRec> rowsBeside);
};
SETTINGS_RECORD_CHECK(Target, 76);
static_assert(offsetof(Target, linkerName) == 12);

// The first two words of a project's target block, looked at before the rows are read.
struct TargetHeader : ReadOnlyRecord<TargetHeader> {
  int32_t version;
  int32_t rowCount;

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, rowCount);
  }
};
SETTINGS_RECORD_CHECK(TargetHeader, 8);

// The output settings of older projects, and the same layout as the linker add-on's block
// "ProjectNamePrefs". Only `version` changes order; the other words keep that of the file.
struct ProjectPrefs : StoredRecord<ProjectPrefs> {
  static constexpr const char* kName = "ProjectPrefs";
  int32_t version;
  char outputName[64];
  uint8_t creator[4];
  int32_t concurrentCompiles;
  uint8_t fileType[4];
  int32_t reserved80;
  uint8_t debuggerEnabled;
  uint8_t padding85[3];
  char mimeType[64];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, outputName, creator, AsHeld{concurrentCompiles}, fileType, AsHeld{reserved80},
          debuggerEnabled, padding85, mimeType);
  }
};
SETTINGS_RECORD_CHECK(ProjectPrefs, 152);
static_assert(offsetof(ProjectPrefs, concurrentCompiles) == 72 &&
              offsetof(ProjectPrefs, debuggerEnabled) == 84 &&
              offsetof(ProjectPrefs, mimeType) == 88);

// The linker add-on's block, of type 'kzld', handed on in the order in which it was stored.
struct ProjectNamePrefs : ProjectPrefs {
  static constexpr const char* kName = "ProjectNamePrefs";
};
SETTINGS_RECORD_CHECK(ProjectNamePrefs, 152);

// "OpenSelection": the extension, dot included, of the last name asked for in Open Selection.
struct OpenSelectionPrefs : StoredRecord<OpenSelectionPrefs> {
  static constexpr const char* kName = "OpenSelection";
  int32_t version;
  char lastExtension[64];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, lastExtension);
  }
};
SETTINGS_RECORD_CHECK(OpenSelectionPrefs, 68);

// The older tool records. The option bytes belong to the compiler and linker add-ons; the IDE
// stores, converts and completes them.
struct LanguagePrefs : ReadOnlyRecord<LanguagePrefs> {
  static constexpr const char* kName = "LanguagePrefs";
  int32_t version;
  char prefixFile[64];
  uint8_t options[18];
  uint8_t padding86[2];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, prefixFile, options, padding86);
  }
};
SETTINGS_RECORD_CHECK(LanguagePrefs, 88);

struct ProcessorPrefs : ReadOnlyRecord<ProcessorPrefs> {
  static constexpr const char* kName = "ProcessorPrefs";
  int32_t version;
  int32_t word4;
  uint8_t options8[5];
  uint8_t padding13[3];
  uint8_t bytes16[4];
  uint8_t options20[2];
  uint8_t padding22[2];
  int32_t word24;

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, word4, options8, padding13, bytes16, options20, padding22, word24);
  }
};
SETTINGS_RECORD_CHECK(ProcessorPrefs, 28);
static_assert(offsetof(ProcessorPrefs, word24) == 24);

struct WarningsPrefs : ReadOnlyRecord<WarningsPrefs> {
  static constexpr const char* kName = "WarningsPrefs";
  int32_t version;
  uint8_t options[12];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, options);
  }
};
SETTINGS_RECORD_CHECK(WarningsPrefs, 16);

struct DisassemblerPrefs : ReadOnlyRecord<DisassemblerPrefs> {
  static constexpr const char* kName = "DisassemblerPrefs";
  int32_t version;
  uint8_t options[8];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, options);
  }
};
SETTINGS_RECORD_CHECK(DisassemblerPrefs, 12);

struct LinkerPrefs : StoredRecord<LinkerPrefs> {
  static constexpr const char* kName = "LinkerPrefs";
  int32_t version;
  uint8_t options[6];
  char mainEntry[64];
  char terminationRoutine[64];
  char initialisationRoutine[64];
  uint8_t padding202[2];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, options, mainEntry, terminationRoutine, initialisationRoutine, padding202);
  }
};
SETTINGS_RECORD_CHECK(LinkerPrefs, 204);
static_assert(offsetof(LinkerPrefs, mainEntry) == 10 &&
              offsetof(LinkerPrefs, initialisationRoutine) == 138);

struct PEFPrefs : ReadOnlyRecord<PEFPrefs> {
  static constexpr const char* kName = "PEFPrefs";
  int32_t version;
  uint8_t word4[4];
  int32_t word8;
  int32_t word12;
  int32_t word16;
  uint8_t options[3];
  uint8_t reserved23[257];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(version, word4, word8, word12, word16, options, reserved23);
  }
};
SETTINGS_RECORD_CHECK(PEFPrefs, 280);

// The head of the find window's file-set data as a project file keeps it.
struct FileSetHeader : ReadOnlyRecord<FileSetHeader> {
  static constexpr int32_t kFormatVersion = 1;
  int32_t setCount;
  int32_t formatVersion;
  int32_t totalSize;
  uint8_t reserved12[68];

  template <class Visit>
  constexpr void Fields(Visit&& visit) {
    visit(setCount, formatVersion, totalSize, reserved12);
  }
};
SETTINGS_RECORD_CHECK(FileSetHeader, 80);

#undef SETTINGS_RECORD_CHECK

// The names of the records without a layout of their own.
constexpr const char* kKeyBindingsRecordName = "KBind";
constexpr const char* kGenericPrefsRecordName = "GenericPrefs";
constexpr const char* kPrintRecordName = "Print";

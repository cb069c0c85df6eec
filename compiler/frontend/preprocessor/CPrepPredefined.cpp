// The predefined macros. Some have a fixed text; the others make theirs at each use.
#include <ctime>
#include <string>

#include "common/support/MemPool.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/preprocessor/BooleanPragmas.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

constexpr char kCompilerVersion[] = "0x2010";

std::time_t timeStamp;

std::string LineText() { return std::to_string(gReader.line); }

std::string Quoted(std::string_view name) {
  std::string text = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') text += '\\';
    text += c == '\r' ? "\\015" : std::string(1, c);
  }
  return text + '"';
}

std::string FileMacroText() { return Quoted(gReader.file->spec->Leaf()); }

std::string TimeText(const char* format) {
  char text[64];
  return {text, std::strftime(text, sizeof text, format, std::localtime(&timeStamp))};
}

std::string FlagText(bool flag) { return flag ? "1" : "0"; }

bool IsOptionOn(std::string_view name) {
  if (name == "scheduling" && kTarget.hasTuningPragmas)
    return gOptions.scheduling != SchedulingModel::Off;
  if (name == "precompile") return gContext.precompiling;
  if (name == "preprocess") return gContext.preprocessOnly;
  if (name == "bool" && !gOptions.cplusplus) return false;
  if (const BooleanPragma* pragma = CPrep_FindBooleanPragma(name)) return gOptions.*pragma->option;
  CPrep_ErrorName(ErrorCode::UndefinedIdentifier, name);
  return false;
}

bool ExpectInQuery(bool (*isWanted)(char), ErrorCode otherwise) {
  const SourceChar ch = Reader_SkipSpaceOnLine();
  if (isWanted(ch.c)) return true;
  CPrep_Error(Reader_AtLineEnd(ch) ? ErrorCode::UnexpectedEndOfLine : otherwise);
  return false;
}

// "__option" '(' identifier ')'
bool EvalOptionQuery() {
  if (!ExpectInQuery([](char c) { return c == '('; }, ErrorCode::LeftParenExpected)) return false;
  Reader_Accept('(');
  if (!ExpectInQuery([](char c) { return IsOfClass(c, kLetter); }, ErrorCode::IdentifierExpected)) {
    return false;
  }
  const bool isOn = IsOptionOn(Reader_ScanName()->Text());
  return ExpectInQuery([](char c) { return c == ')'; }, ErrorCode::RightParenExpected) &&
         Reader_Accept(')') && isOn;
}

enum class Language : uint8_t { Both, C, Cpp };

struct PredefinedMacro {
  std::string_view name;
  const char* text;
  std::string (*makeText)() = nullptr;
  Language language = Language::Both;
};

// The first row stands for each of the macros that name the processor.
constexpr PredefinedMacro kPredefinedMacros[] = {
    {"", "1"},
    {"__FILE__", nullptr, FileMacroText},
    {"__LINE__", nullptr, LineText},
    {"__DATE__", nullptr, [] { return TimeText("\"%b %e %Y\""); }},
    {"__TIME__", nullptr, [] { return TimeText("\"%H:%M:%S\""); }},
    {"__STDC__", "1", nullptr, Language::C},
    {"__CASM__", kCompilerVersion},
    {"__MC68020__", "0"},
    {"__MC68881__", "0"},
    {"__A5__", "0"},
    {"__cplusplus", "1", nullptr, Language::Cpp},
    {"__IEEEdoubles__", "1"},
    {"__fourbyteints__", "1"},
    {"__ORVANE__", kCompilerVersion},
    {"__profile__", nullptr, [] { return FlagText(gOptions.profile); }},
    {"__option", nullptr, [] { return FlagText(EvalOptionQuery()); }},
    {"__SOM_ENABLED__", nullptr, [] { return FlagText(gOptions.direct_to_som); }},
    {"__QOOS__", "1"},
};

const PredefinedMacro& RowOf(const MacroRecord* macro) {
  return kPredefinedMacros[macro->predefined - 1];
}

// Calls `visit` with each name and its value for MacroRecord::predefined.
void ForEachPredefinedName(void (*visit)(NameEntry*, uint8_t)) {
  for (std::string_view name : kTarget.processorMacros) visit(NameTable_Intern(name), 1);
  for (uint8_t row = 1; row < std::size(kPredefinedMacros); ++row) {
    visit(NameTable_Intern(kPredefinedMacros[row].name), row + 1);
  }
}

}  // namespace

void CPrep_TakeTimeStamp() { timeStamp = std::time(nullptr); }

void CPrep_InitPredefinedMacros() {
  ForEachPredefinedName(
      [](NameEntry* name, uint8_t row) { CPrep_NewMacro(name)->predefined = row; });
}

void CPrep_RemovePredefinedMacros() {
  ForEachPredefinedName([](NameEntry* name, uint8_t) {
    if (name->binding && CPrep_BoundMacro(name)->predefined) name->binding = nullptr;
  });
}

bool CPrep_IsPredefinedMacroVisible(const MacroRecord* macro) {
  return RowOf(macro).language != (gOptions.cplusplus ? Language::C : Language::Cpp);
}

std::string_view CPrep_PredefinedMacroText(const MacroRecord* macro) {
  const PredefinedMacro& row = RowOf(macro);
  return row.text ? row.text : scratchPool.CopyText(row.makeText());
}

const char* CPrep_GetFileNameText(bool mainFile, bool quoted) {
  const std::string_view leaf = (mainFile ? gReader.files[0] : gReader.file)->spec->Leaf();
  return permanentPool.CopyText(quoted ? Quoted(leaf) : leaf);
}

std::string_view CPrep_GetMainFilePath() { return gReader.files[0]->spec->Path(); }

#include "ide/editor/syntax/KeywordTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "ide/app/services/Syntax.h"

namespace {

bool IsWordByte(uint8_t byte) { return isalnum(byte) || byte == '_'; }

KzKeywordTable cKeywords, directives, pragmas, javaKeywords;

}  // namespace

// Drops earlier entries and reserves room. The capacity is no limit, since AddWord makes more room
// when it needs it.
void KzKeywordTable::Init(int32_t capacity) {
  entries_.clear();
  entries_.reserve(capacity > 0 ? capacity : 10);
}

// Compares bytes, so capitals sort before small letters and "ANSI_strict" stands before
// "a6frames". The stored length marks the end of the name, because a name of 26 bytes fills the
// array and has no terminating zero.
int KzKeywordTable::Compare(const Entry& entry, std::string_view word) {
  return std::string_view(entry.name, entry.length).compare(word.substr(0, sizeof entry.name));
}

// Searches the half-open range from low to high. For "bool" in auto, break, case: break is
// greater, so high becomes 1; auto is smaller, so low becomes 1; the search ends with false and
// index 1, the place between auto and break.
bool KzKeywordTable::Find(std::string_view word, int32_t* index) const {
  int32_t low = 0, high = Count();
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    const int order = Compare(entries_[middle], word);
    if (order == 0) {
      *index = middle;
      return true;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *index = low;
  return false;
}

bool KzKeywordTable::Lookup(std::string_view word, uint8_t* value) const {
  int32_t index;
  // Find compares no more than the first 26 bytes, so a longer word could match an entry that is
  // merely its beginning. Such words are refused first. On a miss the value is left untouched.
  if (word.size() > sizeof(Entry::name) || !Find(word, &index)) return false;
  *value = entries_[index].value;
  return true;
}

void KzKeywordTable::AddWord(std::string_view word, uint8_t value) {
  if (word.empty()) return;
  word = word.substr(0, sizeof(Entry::name));
  int32_t index;
  // The first value given to a word wins: adding it again with another value changes nothing. The
  // cut above comes first, so two long words with the same first 26 bytes count as one.
  if (Find(word, &index)) return;
  Entry entry{value, uint8_t(word.size()), {}};
  memcpy(entry.name, word.data(), word.size());
  // Grows by ten entries at a time once the reserved room is full, which keeps little spare memory
  // in tables that are filled once.
  if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + 10);
  entries_.insert(entries_.begin() + index, entry);
}

void KzKeywordTable::AddWords(std::string_view list, uint8_t value) {
  size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && !IsWordByte(list[at])) at++;
    // The word runs from start to the next separator. After trailing separators at equals start,
    // and nothing is added.
    const size_t start = at;
    while (at < list.size() && IsWordByte(list[at])) at++;
    if (at > start) AddWord(list.substr(start, at - start), value);
  }
}

const KzKeywordTable& CKeywordTable() { return cKeywords; }
const KzKeywordTable& DirectiveTable() { return directives; }
const KzKeywordTable& PragmaTable() { return pragmas; }
const KzKeywordTable& JavaKeywordTable() { return javaKeywords; }

void InitKeywordTables() {
  // Each styler calls this when it is made. The first call builds the tables; a call from another
  // thread meanwhile waits until they are complete.
  static std::once_flag once;
  std::call_once(once, [] {
    cKeywords.Init(76);
    cKeywords.AddWords(
        "and and_eq asm auto bitand bitor bool break case catch char class compl const "
        "const_cast continue default delete do double dynamic_cast else enum explicit extern "
        "false far float for friend goto if inherited inline int long mutable namespace new not "
        "not_eq operator or or_eq pascal private protected public register reinterpret_cast "
        "return short signed sizeof static static_cast struct switch template this throw true "
        "try typedef typeid typename union unsigned using virtual void volatile wchar_t while "
        "xor xor_eq",
        0);
    directives.Init(12);
    directives.AddWords("define elif else endif error if ifdef ifndef line undef", 0);
    directives.AddWord("include", kDirectiveInclude);
    directives.AddWord("pragma", kDirectivePragma);
    pragmas.Init(81);
    pragmas.AddWords(
        "a6frames align_array_members always_import auto_inline cfm68k_32bitpcrel "
        "cfm68k_codegen cfm68k_farthreshold cfm68k_force_indirect code68020 code68349 code68881 "
        "cplusplus cpp_extensions d0_pointers direct_destruction disable_registers dont_inline "
        "dont_reuse_strings enumsalwaysint exceptions extended_errorcheck far_data far_strings "
        "far_vtables force_active fourbyteints global_optimizer ignore_oldsytle macsbug marathon "
        "mpwc mpwc_relax mpwc_newline multibyteaware objective_c oldstyle_symbols once "
        "only_std_keywords optimize_for_size pcrelstrings peephole profile readonly_strings "
        "require_prototypes safe_prep scheduling side_effects static_inlines sym traceback "
        "trigraphs warn_emptydecl warn_extracomment warn_illpragma warn_implicitconv "
        "warn_possunwant warn_unusedarg warn_unusedvar ANSI_strict ARM_conform IEEEdoubles RTTI",
        kPragmaTakesSwitch);
    pragmas.AddWords(
        "far_code mark near_code nosyminline optimization_level options overload parameter "
        "pointers_in_A0 pointers_in_D0 pool_strings pop precompile_target push segment "
        "smart_code unused",
        0);
    pragmas.AddWords("export import internal lib_export", kPragmaTakesList);
    javaKeywords.Init(60);
    javaKeywords.AddWords(
        "abstract boolean break byte byvalue case cast catch char class const continue default "
        "do double else extends false final finally float for future generic goto if implements "
        "import inner instanceof int interface long native new null operator outer package "
        "private protected public rest return short static super switch synchronized this throw "
        "throws threadsafe transient true try var void volatile while",
        0);
  });
}

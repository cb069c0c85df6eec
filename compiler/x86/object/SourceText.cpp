// A file is read, and the starts of its lines are found, when a position in it is first asked for.
#include "compiler/x86/object/SourceText.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "common/host/CLFileOps.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"

namespace {

// The view in `text` points into `contents` for a read file, so the two must live and die
// together. `lineStarts` ascends from 0, and stays empty when the file can't be read.
struct Source {
  OwnedHandle contents;  // the main file's text belongs to the host
  std::string_view text;
  std::vector<int32_t> lineStarts;
};

struct Sources {
  NameEntry* current = nullptr;
  NameEntry* mainPath = nullptr;  // interned once: every function's ".file" asks for it
  std::unordered_map<const NameEntry*, Source> byPath;
};
Sources sources;

void FindLines(Source& source) {
  const std::string_view text = source.text;
  source.lineStarts.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    // A "\r\n" pair counts once, at its '\n': "a\r\nb" has line starts 0 and 3.
    if (text[i] == '\n' || (text[i] == '\r' && !text.substr(i + 1).starts_with('\n')))
      source.lineStarts.push_back(int32_t(i + 1));
  }
}

const Source& Current() {
  const auto [entry, isNew] = sources.byPath.try_emplace(sources.current);
  Source& source = entry->second;
  if (!isNew) return source;
  if (!sources.current) {
    source.text = gContext.mainText;
  } else {
    const status_t error =
        CLFileOps_ReadWholeFile(FileSpec(sources.current->Text()), source.contents);
    if (error == QO_NO_MEMORY) CError_Error(ErrorCode::CannotOpenFile, sources.current);
    // The empty entry stays in the map, so a failed read isn't tried again until the reset.
    if (error) return source;
    source.text = AsText(source.contents->Bytes());
  }
  FindLines(source);
  return source;
}

}  // namespace

void SourceText_Reset() { sources = {}; }

void COFF_SetSourceFile(NameEntry* path) { sources.current = path; }

bool SourceText_IsMainFile() { return !sources.current; }

NameEntry* SourceText_Path() {
  if (sources.current) return sources.current;
  if (!sources.mainPath) sources.mainPath = NameTable_Intern(gContext.sourceSpec.Path());
  return sources.mainPath;
}

int32_t SourceText_LineOf(int32_t position) {
  const std::vector<int32_t>& starts = Current().lineStarts;
  return int32_t(std::ranges::upper_bound(starts, position) - starts.begin());
}

// The line must be at least 1 and exist in the file. The 0 that SourceText_LineOf returns for an
// unreadable file would index before the first start.
std::string_view SourceText_Line(int32_t line) {
  const Source& source = Current();
  const std::string_view rest = source.text.substr(source.lineStarts[line - 1]);
  // The explicit length of 3 keeps the null character in the set of line ends.
  return rest.substr(0, rest.find_first_of(std::string_view("\r\n\0", 3)));
}

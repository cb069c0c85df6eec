// Finding a definition in one project file. The browse data of the file's last compile says
// whether a name is defined there and where; for a function the file's current text is scanned
// for every definition of that name instead, since the text may have changed since. Each place
// becomes an information record of the message window. Offsets and line numbers refer to the text
// with its line ends made newlines; lines count from 0.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "platform/app/Application.h"
#include "platform/app/Locker.h"
#include "platform/storage/Entry.h"

namespace {

// The function scanner's code for C and its family.
constexpr int32_t kScanLanguage = 3;
// A result's line text, and its short form, hold at most this much before their NUL.
constexpr size_t kLineTextLength = sizeof(InfoStruct::text) - 1;
constexpr size_t kShortTextLength = sizeof(PositionToken::prefix) - 1;
// Window texts are copied into a buffer that starts this large and doubles.
constexpr int64_t kFirstWindowBuffer = 64 * 1024;
constexpr int64_t kLargestWindowText = int64_t(1) << 31;

// The text that a definition is looked for in: the file as its window shows it, unsaved changes
// included, or else as it is on disk. Either way with its line ends made newlines.
class DefinitionText {
 public:
  explicit DefinitionText(KzSourceFile* file, const entry_ref& ref) {
    if (!CopyFromWindow(ref)) ReadFromDisk(file);
  }

  // Null when the file could not be read.
  const char* Text() const { return text_ ? text_.get() : nullptr; }

 private:
  bool CopyFromWindow(const entry_ref& ref) {
    if (qo_app == nullptr) return false;
    for (int32_t i = 0; QoWindow* window = qo_app->WindowAt(i); ++i) {
      // A window may close meanwhile: it is looked at only once it is locked.
      const QoAutolock guard(window);
      auto* textWindow = guard ? dynamic_cast<KzTextWindow*>(window) : nullptr;
      if (textWindow == nullptr || !textWindow->IsWindowForRef(ref)) continue;
      for (int64_t capacity = kFirstWindowBuffer; capacity <= kLargestWindowText; capacity *= 2) {
        text_ = std::make_unique<char[]>(capacity);
        int64_t size = capacity;
        if (textWindow->CopyTextForTool(text_.get(), &size) == 0) {
          Finish(size);
          return true;
        }
      }
    }
    text_.reset();
    return false;
  }

  void ReadFromDisk(KzSourceFile* file) {
    const int64_t size = file->GetSize();
    if (size < 0) return;
    int64_t capacity = size + 1;
    text_ = std::make_unique<char[]>(capacity);
    if (file->ReadWholeFile(text_.get(), &capacity) != 0) {
      text_.reset();
      return;
    }
    Finish(capacity);
  }

  void Finish(int64_t size) {
    text_[size] = '\0';
    const int32_t ends = DetectLineEndings(text_.get());
    if (ends != kNewlineEnds) ConvertToNewlines(text_.get(), &size, ends);
    text_[size] = '\0';
  }

  std::unique_ptr<char[]> text_;
};

// The line, from 0, that holds the offset.
int32_t LineOfOffset(const char* text, int32_t offset) {
  return int32_t(std::count(text, text + offset, '\n'));
}

// Appends a record for a place of the text. `length` is the definition's, or -1 for the length of
// the line text copied.
void AddResult(const char* text, int32_t offset, int32_t length, bool scanned, const entry_ref& ref,
               QoList* results) {
  // Old browse data may point past the present text.
  offset = std::clamp<int32_t>(offset, 0, int32_t(std::strlen(text)));
  auto* info = new InfoStruct;
  info->ref = new entry_ref(ref);
  info->line = LineOfOffset(text, offset);
  std::strncpy(info->name, ref.name.c_str(), sizeof info->name - 1);
  const char* start = text + offset;
  const size_t copied = std::min(std::strcspn(start, "\n"), kLineTextLength);
  std::memcpy(info->text, start, copied);
  PositionToken& token = info->token;
  token.line = info->line;
  token.selectionStart = offset;
  token.selectionLength = length >= 0 ? length : int32_t(copied);
  token.prefixLength = int32_t(std::min(copied, kShortTextLength));
  token.prefixOffset = 0;
  std::memcpy(token.prefix, start, token.prefixLength);
  token.showAtTop = scanned;
  info->textOnly = 0;
  results->AddItem(info);
}

}  // namespace

DefinitionSource KzSourceFileLine::CopyDefinitionSource() {
  QoAutolock guard(projectView->FileListLock());
  DefinitionSource source;
  if (file) source.file = std::make_unique<KzSourceFile>(*file);
  if (browseData && browseSize > 0) {
    const auto* bytes = static_cast<const uint8_t*>(browseData);
    source.browseData.assign(bytes, bytes + browseSize);
  }
  return source;
}

void KzSourceFileLine::FindDefinition(const char* name, bool first, QoList* results) {
  FindDefinition(CopyDefinitionSource(), name, first, results);
}

void KzSourceFileLine::FindDefinition(const DefinitionSource& source, const char* name, bool first,
                                      QoList* results) {
  if (source.browseData.empty()) return;
  int32_t offset = 0;
  bool scan = false;
  if (FindDefinitionInBrowseData(source.browseData.data(), source.browseData.size(), name, first,
                                 &offset, &scan)) {
    FindDefinitionInText(source.file.get(), name, scan, offset, results);
  }
}

void KzSourceFileLine::FindDefinitionInText(KzSourceFile* file, const char* name, bool scan,
                                            int32_t offset, QoList* results) {
  entry_ref ref;
  if (file == nullptr || file->GetRef(&ref) != 0) return;
  const DefinitionText source(file, ref);
  const char* text = source.Text();
  if (text == nullptr) return;
  if (scan) {
    const FunctionList functions(text, 0, kScanLanguage, false);
    bool found = false;
    for (int32_t i = 0; i < functions.Count(); ++i) {
      const FunctionEntry& entry = functions.EntryAt(i);
      if (std::strcmp(entry.name, name) != 0) continue;
      AddResult(text, entry.start, entry.end - entry.start, true, ref, results);
      found = true;
    }
    if (found) return;
  }
  AddDefinitionResult(text, offset, &ref, nullptr, results);
}

void KzSourceFileLine::AddDefinitionResult(const char* text, int32_t offset, const entry_ref* ref,
                                           const QoEntry*, QoList* results) {
  AddResult(text, offset, -1, false, *ref, results);
}

// Lists a code hunk: its instructions with the names that they refer to, its traceback table, and
// with -mix the source text of each statement.
#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "common/host/CLFileOps.h"
#include "common/host/CLMessages.h"
#include "common/support/ByteReader.h"
#include "common/support/Text.h"
#include "dumpers/ppc/DisPPC.h"
#include "dumpers/ppc/PPCDisasm.h"

namespace {

constexpr uint32_t kWordSize = 4;
constexpr int kStackRegister = 1, kTocRegister = 2;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)); }

// Hands out a function's source piece by piece. The source may have changed since it was compiled,
// so no offset is trusted.
class SourceMixer {
 public:
  SourceMixer(Listing& out, std::string_view text, SymFunctionRecord function, uint32_t declaration)
      : out_(out), text_(text), lines_(std::move(function.lines)) {
    lines_.push_back({SymbolicsLine::kEnd, function.endPosition});
    shown_ = reached_ = PositionOf(0);
    out_.Add("\n\n");
    if (declaration < shown_) out_.Add(text_.substr(declaration, shown_ - declaration));
  }

  // A piece ends at a line break, unless the next statement begins on the line already reached.
  void BeforeInstruction(uint32_t offset) {
    if (offset != lines_[current_].codeOffset) return;
    const size_t next = PositionOf(current_ + 1);
    if (next <= shown_) return;
    const size_t lineBreak = text_.rfind('\r', next);
    Show(lineBreak != text_.npos && lineBreak > shown_ ? lineBreak : next, offset != 0);
    reached_ = next;
    ++current_;
  }

  void Finish() {
    Show(std::find_if(text_.begin() + reached_, text_.end(), IsSpace) - text_.begin(), true);
  }

 private:
  size_t PositionOf(size_t line) const {
    return std::min<size_t>(lines_[line].sourcePosition, text_.size());
  }

  void Show(size_t end, bool indented) {
    if (indented) out_.Add(Indentation());
    out_.Add(text_.substr(shown_, end - shown_));
    shown_ = end;
  }

  // A new line, blank up to the column that has been reached.
  std::string Indentation() const {
    constexpr size_t kLongest = 512;
    const size_t lineBreak = text_.rfind('\r', shown_);
    if (lineBreak == shown_) return "";
    size_t start = lineBreak == text_.npos ? 0 : lineBreak + 1;
    if (start < shown_ && lineBreak != text_.npos && text_[start] == '\n') ++start;
    std::string prefix = "\r\n";
    for (char c : text_.substr(start, std::min(shown_ - start, kLongest - prefix.size()))) {
      prefix += IsSpace(c) ? c : ' ';
    }
    return prefix;
  }

  Listing& out_;
  std::string_view text_;
  std::vector<SymbolicsLine> lines_;
  size_t current_ = 0;
  size_t shown_;
  size_t reached_;  // the start of the current statement
};

// The size of the traceback table that the bytes begin with, or 0.
uint32_t TracebackSize(ByteSpan bytes) {
  constexpr uint32_t kVersion = 4, kContents = 6, kFrame = 7, kFixedSize = 12;
  ByteReader table(bytes, Endian::Big);
  if (bytes.size() < kFixedSize || table.U32() != 0 || bytes[kVersion] != 0) return 0;
  uint32_t size = kFixedSize + (bytes[kContents] & TracebackHeader::kHasCodeSize ? 4 : 0);
  if (bytes[kFrame] & TracebackHeader::kHasName) {
    if (!table.Contains(size, 2)) return 0;
    size += 2 + table.At(size).U16();
  }
  if (bytes[kFrame] & TracebackHeader::kHasFramePointer) ++size;
  size = AlignUp(size, kWordSize);
  return size <= bytes.size() ? size : 0;
}

class CodeLister {
 public:
  CodeLister(ObjectDump& dump, const Definition& code, std::span<const Hunk> followers)
      : dump_(dump), code_(code.contents, Endian::Big) {
    for (const Hunk& hunk : followers) {
      const auto* xref = std::get_if<XrefHunk>(&hunk.fields);
      if (hunk.kind == HunkKind::Xref32Bit || hunk.kind == HunkKind::Xref32BitRL) break;
      if (xref) references_.try_emplace(xref->offset, xref->name);
    }
    if (auto function = dump.source ? dump.Function(code.header) : std::nullopt) {
      mixer_.emplace(dump.out, *dump.source, std::move(*function), code.header.declaration);
    }
    decoding_.extendedMnemonics = dump.options.extendedMnemonics;
    decoding_.nameOperand = [this](auto... operand) { return DisPPC_SymbolicOperand(operand...); };
  }

  void List() {
    while (code_.Contains(offset_, kWordSize)) {
      const uint32_t tableSize = TracebackSize(code_.All().subspan(offset_));
      tableSize != 0 ? ListTraceback(tableSize) : ListInstruction();
    }
    if (mixer_) mixer_->Finish();
    dump_.out.Add("\n");
  }

 private:
  uint32_t Word() const { return code_.At(offset_).U32(); }

  // Lists the current word and moves on.
  void Line(const char* mnemonic, const std::string& operands, const char* comment) {
    Listing& out = dump_.out;
    dump_.options.noOffsets ? out.Add("\n\t\t") : out.Print("\n%.8X: %.8X  ", offset_, Word());
    out.Print("%-8s %-24s%s", mnemonic, operands.c_str(), comment);
    out.text.erase(out.text.find_last_not_of(' ') + 1);
    offset_ += kWordSize;
  }

  void ListTraceback(uint32_t size) {
    for (uint32_t done = 0; done < size; done += kWordSize) {
      Line("dc.l", Text_Format("$%.8X", Word()), done == 0 ? "; traceback table" : "");
    }
  }

  void ListInstruction() {
    PPCInstructionText text = PPCDisasm_Decode(Word(), offset_, decoding_);
    if (text.hasNamedTarget) {
      text.comment.clear();
    } else if (text.isBranch) {
      std::ranges::replace(text.operands, '$', '*');
    }
    if (mixer_) mixer_->BeforeInstruction(offset_);
    Line(text.mnemonic.c_str(), text.operands, text.comment.c_str());
  }

  std::optional<std::string> DisPPC_SymbolicOperand(OperandKind kind, int32_t value,
                                                    int base) const {
    if (kind == OperandKind::Gpr && value == kStackRegister) return "SP";
    if (kind == OperandKind::Gpr || kind == OperandKind::Fpr || kind == OperandKind::Spr)
      return std::nullopt;
    const auto reference = references_.find(offset_);
    if (reference == references_.end()) return std::nullopt;

    std::string text = dump_.Name(reference->second);
    if (kind == OperandKind::RelativeTarget) value = uint32_t(value) - offset_;
    if (value != 0) text += Text_Format("%+d", value);
    return kind == OperandKind::Displacement && base == kTocRegister ? text + "(RTOC)" : text;
  }

  ObjectDump& dump_;
  ByteReader code_;
  uint32_t offset_ = 0;
  std::unordered_map<uint32_t, uint32_t> references_;  // name ids by offset
  std::optional<SourceMixer> mixer_;
  PPCDisasmOptions decoding_;
};

}  // namespace

void DisPPC_DumpCode(ObjectDump& dump, const Definition& code, std::span<const Hunk> followers) {
  CodeLister(dump, code, followers).List();
}

std::optional<std::string> DisPPC_ReadSourceFile(std::string_view path) {
  const ResolvedPath file = CLFileOps_MakeFileSpec(path);
  if (file.status != QO_OK) {
    Dumper_Error("unable to locate source file '%s'\n# %s", std::string(path).c_str(),
                 CLMessages_FormatOSError(file.status).c_str());
    return std::nullopt;
  }
  OwnedHandle contents;
  if (const status_t error = CLFileOps_ReadWholeFile(file.spec, contents)) {
    const std::string reason = CLMessages_FormatOSError(error);
    error == QO_NO_MEMORY
        ? CLMessages_OSError("can't allocate memory to show source\n# %s", reason.c_str())
        : Dumper_Error("unable to read source file\n# %s", reason.c_str());
    return std::nullopt;
  }

  constexpr char kEndOfText = 0x1A;
  std::string text(AsText(contents->Bytes()));
  text.resize(std::min(text.find(kEndOfText), text.size()));
  const size_t firstEnd = text.find_first_of("\r\n");
  if (firstEnd != text.npos && text[firstEnd] == '\n') std::ranges::replace(text, '\n', '\r');
  return text;
}

void DisPPC_ConvertLineEnds(std::string& text) {
  std::string converted;
  char previous = 0;
  for (char c : text) {
    if (c != '\n' || previous != '\r') converted += c == '\r' ? '\n' : c;
    previous = c;
  }
  text = std::move(converted);
}

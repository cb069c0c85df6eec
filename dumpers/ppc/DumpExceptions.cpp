// Lists an exception table: the saved registers, the ranges of calls, and the action records.
#include "common/support/ByteReader.h"
#include "common/support/Text.h"
#include "dumpers/ppc/DisPPC.h"

namespace {

constexpr uint16_t kHasLongRanges = 0x08;

// By ExceptionCode, from Branch on.
constexpr const char* kActionNames[] = {"BRANCH",
                                        "DESTROYLOCAL",
                                        "DESTROYLOCALCOND",
                                        "DESTROYLOCALPOINTER",
                                        "DESTROYLOCALARRAY",
                                        "DESTROYBASE",
                                        "DESTROYMEMBER",
                                        "DESTROYMEMBERCOND",
                                        "DESTROYMEMBER",
                                        "DELETEPOINTER",
                                        "DELETEPOINTERCOND",
                                        "CATCHBLOCK",
                                        "ACTIVECATCHBLOCK",
                                        "TERMINATE",
                                        "SPECIFICATION"};

class TableLister {
 public:
  TableLister(Listing& out, ByteSpan bytes)
      : out_(out), table_(bytes, Endian::Big), header_(table_.U16()) {}

  void List() {
    ListHeader();
    header_& kHasLongRanges ? ListLongRanges() : ListShortRanges();
    while (table_.Remaining() >= 2 && ListAction()) continue;
  }

 private:
  void ListHeader() {
    std::string saved;
    const auto add = [&](const std::string& part) { saved += saved.empty() ? part : '/' + part; };
    const auto addRange = [&](const char* prefix, int shift) {
      const int count = header_ >> shift & kExceptionSavedCountMask;
      if (count == 1) add(Text_Format("%s31", prefix));
      if (count > 1) add(Text_Format("%s%d-%s31", prefix, 32 - count, prefix));
    };
    addRange("r", kExceptionSavedGprsShift);
    addRange("fp", kExceptionSavedFprsShift);
    if (header_ & kExceptionSavedCr) add("CR");
    out_.Print("\n\t\tSaved Registers:         %s", saved.empty() ? "none" : saved.c_str());
    out_.Print("\n\t\tHas Frame Pointer:       %s",
               header_ & kExceptionHasFramePointer ? "Yes" : "No");
  }

  void ListRange(uint32_t start, const std::string& extent) {
    out_.Print("\n\t\tPC=%.8X%-*s     Action=%.6X", start, 9, extent.c_str(), table_.U16());
  }

  void ListShortRanges() {
    while (const uint16_t start = table_.U16()) {
      const uint16_t end = table_.U16();
      ListRange(start, start == end ? "" : Text_Format(":%.8X", end));
    }
  }

  void ListLongRanges() {
    table_.Skip(2);
    while (const uint32_t start = table_.U32()) {
      const uint16_t length = table_.U16();
      ListRange(start, length == 0 ? "" : Text_Format(":+%.8X", length));
    }
  }

  bool ListAction() {
    const size_t offset = table_.Position();
    const uint8_t first = table_.U8();
    const auto code = ExceptionCode(first & ~kExceptionLastAction);
    if (code < ExceptionCode::Branch || code > ExceptionCode::Specification) return false;
    registerFlags_ = table_.U8();
    const std::string fields = Fields(code);
    out_.Print("\n%.6zX: %-*s%s%s", offset, fields.empty() ? 0 : 25, kActionNames[size_t(code) - 1],
               fields.c_str(), first & kExceptionLastAction ? "." : "");
    return true;
  }

  std::string Fields(ExceptionCode code) {
    using enum ExceptionCode;
    switch (code) {
      case Branch: return Text_Format("Action=%.6X", table_.U16());
      case ActiveCatchBlock: return "Local=" + Local(table_.S16());
      case Terminate: return "";
      case CatchBlock: {
        table_.Skip(4);
        const uint16_t handler = table_.U16();
        return Text_Format("Local=%s  PC=%.8X", Local(table_.S16()).c_str(), handler);
      }
      case Specification: {
        const uint16_t count = table_.U16();
        const uint32_t handler = table_.U32();
        const std::string local = Local(table_.S32());
        table_.Skip(4 * count);
        return Text_Format("Local=%s  PC=%.8X  Types=%d", local.c_str(), handler, count);
      }
      default: return CleanUpFields(code);
    }
  }

  // A clean-up is its condition, if it has one, its object, and a function that isn't shown.
  std::string CleanUpFields(ExceptionCode code) {
    using enum ExceptionCode;
    const bool isConditional =
        code == DestroyLocalCond || code == DestroyMemberCond || code == DeletePointerCond;
    // A local's condition is in a register when any flag is set; the others use the first flag.
    if (code == DestroyLocalCond && registerFlags_ != 0) registerFlags_ = kExceptionFirstInRegister;
    const std::string condition = isConditional ? "  Cond=" + Variable() : "";
    std::string text;
    if (code == DestroyLocal || code == DestroyLocalCond) {
      text = "Local=" + Local(table_.S16());
    } else if (code == DestroyLocalArray) {
      text = "Array=" + Local(table_.S16());
      text += "  " + Elements<uint16_t>();
    } else if (code == DestroyLocalPointer || code >= DeletePointer) {
      text = "Pointer=" + Variable();
    } else {
      text = "Member=" + Member();
      if (code == DestroyMemberArray) text += Elements<int32_t>();
    }
    table_.Skip(4);
    return text + condition;
  }

  std::string Local(int32_t offset) const {
    return Text_Format("%d(%s)", offset, header_ & kExceptionHasFramePointer ? "FP" : "SP");
  }

  bool NextIsInRegister() const { return registerFlags_ & kExceptionFirstInRegister; }

  std::string Variable() {
    const int16_t place = table_.S16();
    std::string text = NextIsInRegister() ? Text_Format("r%d", place) : Local(place);
    registerFlags_ <<= 1;
    return text;
  }

  std::string Member() {
    const bool inRegister = NextIsInRegister();
    const std::string object = Variable();
    const int32_t offset = table_.S32();
    return inRegister ? Text_Format("%d(%s)", offset, object.c_str())
                      : Text_Format("%s+%d", object.c_str(), offset);
  }

  template <class Int>
  std::string Elements() {
    const Int count = table_.Read<Int>();
    return Text_Format("Elements=%d  Size=%d", count, table_.Read<Int>());
  }

  Listing& out_;
  ByteReader table_;
  uint16_t header_;
  uint8_t registerFlags_ = 0;
};

}  // namespace

void DisPPC_DumpExceptionTable(Listing& out, ByteSpan table) { TableLister(out, table).List(); }

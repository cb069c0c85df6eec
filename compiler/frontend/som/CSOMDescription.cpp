// The static description from which the run time builds a SOM class when it is loaded: the
// ClassData table, the class information record, and the tables that this points to.

#include <algorithm>
#include <bit>
#include <ranges>

#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/data/RecordBuilder.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/som/SOMRecords.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

using State = SOMReleaseEntry::State;
using Nibbles = std::vector<uint8_t>;

// Two to a byte, the first in the high half.
void WriteNibbles(RecordBuilder& out, std::span<const uint8_t> nibbles) {
  // The codes 12, 5 and 8 become the bytes 0xC5 and 0x80: an odd count leaves the last low half
  // zero. Each value must be below 16, or it would spill into its neighbour.
  for (size_t i = 0; i < nibbles.size(); i += 2)
    out.U8(nibbles[i] << 4 | (i + 1 < nibbles.size() ? nibbles[i + 1] : 0));
}

// ---- Signatures ----

constexpr size_t kMaxArguments = 255;

// Every code must fit into four bits, because the result shares a byte with the flags and the
// arguments are packed two to a byte.
enum TypeCode : uint8_t {
  kUnsignedByte = 0,  // each signed code follows its unsigned one
  kUnsignedHalf = 2,
  kUnsignedWord = 4,
  kLongLong = 6,
  kVoid = 7,
  kFloat = 8,
  kDouble = 9,
  kLongDouble = 10,
  kSmallStruct = 11,
  kPointer = 12,
  kWordStruct = 14,
  kLargeStruct = 15,
};

// What a signature has beyond plain words.
constexpr uint8_t kHasNarrow = 1;
constexpr uint8_t kHasSingle = 2;
constexpr uint8_t kHasFloating = 4;
constexpr uint8_t kHasWide = 8;

// Collects over all calls of Encode: flags are only added, and isLegal never becomes true again.
// Each signature therefore needs a fresh object.
struct Signature {
  uint8_t flags = 0;
  uint8_t result = kVoid;
  size_t count = 0;
  Nibbles arguments;  // after `this`
  bool isLegal = true;

  uint8_t Encode(const TypeRecord* type, bool isResult) {
    const int32_t size = type->size;
    // Tested before the kind of type is known, so it also covers a long double and a large
    // structure as the result.
    if (size > 4) flags |= kHasWide;
    if (IsPointer(type)) return kPointer;
    if (IsFloating(type)) {
      flags |= size == 4 ? kHasFloating | kHasSingle : kHasFloating;
      return size == 4 ? kFloat : size == 8 ? kDouble : kLongDouble;
    }
    if (isResult && IsVoid(type)) return kVoid;

    // Pointers, floating types and a void result have returned by now and never count as narrow.
    if (size <= 2) flags |= kHasNarrow;
    // Structures have codes only as results. As an argument, one falls through to the test below
    // and makes the signature illegal.
    if (isResult && IsStructOrClass(type))
      return size <= 2 ? kSmallStruct : size <= 4 ? kWordStruct : kLargeStruct;
    isLegal &= IsIntegralOrEnum(type);
    if (size > 4) return kLongLong;
    // Adding the negated test gives a signed type the code after its unsigned one: unsigned short
    // is 2, short is 3.
    return (size == 1   ? kUnsignedByte
            : size == 2 ? kUnsignedHalf
                        : kUnsignedWord) +
           !CParser_IsUnsignedType(type);
  }
};

// The count takes in `this` and the address of a result that travels through memory, whose codes
// are left out.
Signature CSOM_EncodeSignature(const FunctionType* type) {
  Signature signature;
  signature.result = signature.Encode(type->returnType, true);
  // Begins at 1 when the caller passes the address of the result, otherwise at 0.
  signature.count = CMachine_IsStructReturn(type);
  const FunctionArgument* argument = type->args;
  for (; IsDeclaredArgument(argument); argument = argument->next) {
    const uint8_t code = signature.Encode(argument->type, false);
    // `this` is encoded like the others, but its code isn't stored; it only raises the count.
    if (argument != type->args || !type->HasThis()) signature.arguments.push_back(code);
    ++signature.count;
  }
  // An argument left over means that the walk stopped at something other than a declared argument,
  // which has no code. The limit on the count comes from the single byte that holds it.
  if (argument || !signature.isLegal || signature.count > kMaxArguments)
    CError_Error(ErrorCode::SomIllegalSignature);
  return signature;
}

void WriteSignature(RecordBuilder& out, const FunctionType* type) {
  const Signature signature = CSOM_EncodeSignature(type);
  out.U8(uint8_t(signature.count));
  out.U8(signature.flags << 4 | signature.result);
  // Without flags the codes are left out, and the count alone describes the arguments. A method
  // `short f(int, double)` has the count 3 with `this`, the flags narrow, floating and wide (13)
  // and the result 3, which gives the bytes 3, 0xD3 and 0x59. A method `void f(int)` gives just 2
  // and 0x07.
  if (signature.flags) WriteNibbles(out, signature.arguments);
}

// ---- The description ----

constexpr uint32_t kLayoutVersion = 70;
// With addresses of four bytes, the version and the five addresses before this part end at 24, and
// its own nine words run from 52 to 88. The gaps up to here and up to the full size are padding.
constexpr size_t kConstantPartOffset = 52;
constexpr size_t kClassInformationSize = 112;
constexpr size_t kInformationBlockSize = 36;

constexpr uint32_t kFlagAlways = 0x1;
constexpr uint32_t kFlagHasNew = 0x100;
constexpr uint32_t kFlagHasDelete = 0x200;

constexpr uint8_t kKindIntroduced = 0;
constexpr uint8_t kKindOther = 3;
constexpr int kMaxCodedAlignment = 8;
constexpr uint16_t kOtherAlignment = 4;

// A pure method has no function unless this unit has defined one.
ObjectRecord* Implementation(ObjectRecord* method) {
  // False only for a null method, as in an inherited entry, and for a function that is pure and
  // not defined. A pure function with a body keeps its address.
  return method && (method->Function()->flags & (kFuncPure | kFuncDefined)) != kFuncPure ? method
                                                                                         : nullptr;
}

// The constructor fixes the order of parents and entries, and Emit only reads them. Since every
// table is written from the same lists, an index in one table means the same place in the others.
class ClassDescription {
 public:
  explicit ClassDescription(ClassType* cls) : cls_(cls) { CSOM_CollectClassInfo(); }

  void Emit() const {
    ObjectRecord* ancestors = EmitAncestors();
    ObjectRecord* overrideProcs = EmitOverrideProcs();
    ObjectRecord* dlld = EmitLoadFunction();
    ObjectRecord* specialProcs = EmitSpecialProcs();

    RecordBuilder record;
    record.U32(kLayoutVersion);
    // The places are fixed, so an object that was left out is passed as null and not skipped.
    for (ObjectRecord* part : {cls_->som->classData, overrideProcs, ancestors, dlld, specialProcs})
      record.Address(part);
    record.PadTo(kConstantPartOffset);
    record.Address(InformationBlock());
    record.Address(CInit_NewStringObject(cls_->name->name, int32_t(cls_->name->length + 1), false));
    record.U32(cls_->size);
    record.Address(ParentVersionTable());
    record.Address(MethodKindTable());
    record.Address(MethodSignatureTable());
    record.Address(MethodNameTable());
    // OverrideTable has no test for emptiness of its own. Without overrides there is no object of
    // procedures either, and that decides it here.
    record.Address(overrideProcs ? OverrideTable() : nullptr);
    record.Address(InheritedMethodTable());
    record.PadTo(kClassInformationSize);
    // This comes last because the class data holds the address of the finished record.
    EmitClassData(EmitStatic(record, "SCI"));
  }

 private:
  struct Override {
    // The function of this class, paired below with its index in the class that introduced the
    // method.
    ObjectRecord* function;
    int32_t overriddenIndex;
  };

  struct Parent {
    ClassType* cls;
    std::vector<Override> overrides = {};  // the tables have the last one first
  };

  // Ties a name in this class's release order to its origin: `parent` is an index into parents_,
  // `index` the method's number in that class, and `position` its place in entries_.
  struct InheritedMethod {
    size_t parent;
    int32_t index;
    size_t position;
  };

  void CSOM_CollectClassInfo() {
    for (const BaseClass* entry = cls_->bases; entry; entry = entry->next)
      parents_.push_back({entry->base});
    // Both counts must be taken at these points, because ParentIndex may append further ancestors
    // below.
    directParentCount_ = parents_.size();
    if (cls_->som->metaclass) parents_.push_back({cls_->som->metaclass});
    versionedParentCount_ = parents_.size();

    for (ObjectRecord* function : CSOM_MemberFunctions(cls_)) {
      // A method that overrides nothing is returned as it is, so its class is this one and it is
      // passed over.
      const FunctionType* overridden = CSOM_FindIntroducedMethod(function)->Function();
      if (overridden->cls != cls_)
        parents_[ParentIndex(overridden->cls)].overrides.push_back(
            {function, overridden->vtableOffset});
    }
    for (const SOMReleaseEntry* entry = cls_->som->releaseOrder; entry; entry = entry->next) {
      if (entry->state == State::Inherited) {
        // CSOM_CheckClass set this state only after the same search had succeeded, so there is an
        // ancestor here.
        const auto [ancestor, index] = CSOM_FindInheritedEntry(cls_, entry->name);
        // Before the entry is appended, the size of entries_ is the position that it is about to
        // get. The two steps can't change places.
        inherited_.push_back({ParentIndex(ancestor), index, entries_.size()});
      }
      entries_.push_back(entry);
    }
  }

  // An ancestor that the tables name becomes a parent too.
  size_t ParentIndex(ClassType* ancestor) {
    const size_t index = std::ranges::find(parents_, ancestor, &Parent::cls) - parents_.begin();
    // New parents go to the end, so indices already handed out stay valid, and the old size is the
    // index of the new one.
    if (index == parents_.size()) parents_.push_back({ancestor});
    return index;
  }

  ObjectRecord* OwnOperator(TokenCode token) const {
    const ObjectList* bound = CClass_FindMemberObjectEntry(cls_, CMangler_OperatorName(token));
    return bound ? bound->object->As<ObjectRecord>() : nullptr;
  }

  // Named objects. One that would be empty is left out.

  ObjectRecord* EmitStatic(const RecordBuilder& record, std::string_view suffix) const {
    if (record.Position() == 0) return nullptr;
    // The object takes its size from the record, which must be complete by now.
    ObjectRecord* object =
        CInit_NewRecordObject(cls_->name->Text(), suffix, int32_t(record.Position()));
    object->storage = StorageClass::Static;
    record.Define(object);
    return object;
  }

  ObjectRecord* EmitAncestors() const {
    RecordBuilder record;
    // Written for every parent, in the order of parents_, so that the parent indices in the other
    // tables also lead to the right entry here.
    for (const Parent& parent : parents_) record.Address(parent.cls->som->classData);
    return EmitStatic(record, "ClassAncestors");
  }

  ObjectRecord* EmitOverrideProcs() const {
    RecordBuilder record;
    for (const Parent& parent : parents_) {
      // Must run in the same order as OverrideTable, by parent and then from the last override to
      // the first, since the n-th address here belongs to the n-th method index there.
      for (const Override& pair : parent.overrides | std::views::reverse)
        record.Address(Implementation(pair.function));
    }
    return EmitStatic(record, "OverrideProcs");
  }

  ObjectRecord* EmitSpecialProcs() const {
    RecordBuilder record;
    // At most two addresses, `new` before `delete`. With only one present, the flags in the
    // information block tell which it is.
    for (TokenCode token : {Token::New, Token::Delete}) {
      if (ObjectRecord* function = OwnOperator(token)) record.Address(function);
    }
    return EmitStatic(record, "SpecialProcs");
  }

  ObjectRecord* EmitLoadFunction() const {
    ObjectRecord* function = CParser_NewGlobalFunctionObject();
    function->name = CParser_JoinNames(cls_->name->Text(), "DLLD");
    function->type = CDecl_NewFunctionType(&TypeVoid);
    function->storage = StorageClass::Static;
    // The joined name could also be one that the program has declared, which is reported before
    // the function is generated.
    if (CScope_FindOrdinaryObjects(gGlobalNameSpace, function->name))
      CError_Error(ErrorCode::ObjectRedefined, function);
    CFunc_GenerateEmptyFunction(function);
    return function;
  }

  void EmitClassData(ObjectRecord* information) const {
    RecordBuilder record;
    record.U32(0);
    record.Address(information);
    record.PadTo(kSOMFirstSlotOffset);
    // One slot for each entry, even when it has no function, so that a method's vtableOffset is
    // also the number of its slot.
    for (const SOMReleaseEntry* entry : entries_) record.Address(Implementation(entry->method));
    // The object was made with room for the part before the slots only, so its size must be set
    // before it is defined.
    cls_->som->classData->type->size = int32_t(record.Position());
    record.Define(cls_->som->classData);
  }

  // Constant blocks.

  ObjectRecord* InformationBlock() const {
    const auto hasOverrides = [](const Parent& parent) { return !parent.overrides.empty(); };
    RecordBuilder block;
    block.U32(cls_->som->majorVersion);
    block.U32(cls_->som->minorVersion);
    block.U32(kFlagAlways | (OwnOperator(Token::New) ? kFlagHasNew : 0) |
              (OwnOperator(Token::Delete) ? kFlagHasDelete : 0));
    // Alignments up to 8 are written as a power of two: 1 gives 0, 4 gives 2 and 8 gives 3. A
    // larger one gets the single code 4.
    block.U16(cls_->alignment <= kMaxCodedAlignment ? uint16_t(std::countr_zero(cls_->alignment))
                                                    : kOtherAlignment);
    block.U16(uint16_t(entries_.size()));
    block.U16(uint16_t(directParentCount_));
    // 1 with a metaclass, otherwise 0.
    block.U16(uint16_t(versionedParentCount_ - directParentCount_));
    // The number of groups in OverrideTable, which leaves out parents without overrides.
    block.U16(uint16_t(std::ranges::count_if(parents_, hasOverrides)));
    block.U16(uint16_t(inherited_.size()));
    block.PadTo(kInformationBlockSize);
    return block.Pool();
  }

  ObjectRecord* ParentVersionTable() const {
    RecordBuilder table;
    // Only the direct parents and the metaclass have versions here; ancestors added by ParentIndex
    // come after them and are cut off.
    for (const Parent& parent : std::span(parents_).first(versionedParentCount_)) {
      table.U32(parent.cls->som->majorVersion);
      table.U32(parent.cls->som->minorVersion);
    }
    return table.Pool();
  }

  ObjectRecord* MethodKindTable() const {
    Nibbles kinds;
    for (const SOMReleaseEntry* entry : entries_)
      kinds.push_back(entry->method ? kKindIntroduced : kKindOther);
    RecordBuilder table;
    WriteNibbles(table, kinds);
    return entries_.empty() ? nullptr : table.Pool();
  }

  ObjectRecord* MethodSignatureTable() const {
    RecordBuilder table;
    for (const SOMReleaseEntry* entry : entries_) {
      // Entries without a method leave no gap, so signatures can be matched to entries only with
      // the help of the kind table.
      if (entry->method) WriteSignature(table, entry->method->Function());
    }
    return entries_.empty() ? nullptr : table.Pool();
  }

  ObjectRecord* MethodNameTable() const {
    RecordBuilder table;
    // Inherited names are written too, so the n-th name belongs to the n-th slot.
    for (const SOMReleaseEntry* entry : entries_) table.CString(entry->name->Text());
    return entries_.empty() ? nullptr : table.Pool();
  }

  ObjectRecord* OverrideTable() const {
    RecordBuilder table;
    for (size_t index = 0; index < parents_.size(); ++index) {
      const std::vector<Override>& overrides = parents_[index].overrides;
      if (overrides.empty()) continue;
      // Each group is the parent's index, the number of overrides and their method indices. If
      // only parent 1 has any, for its methods 2 and 5 in that order, the table is 1, 2, 5, 2.
      table.U16(uint16_t(index));
      table.U16(uint16_t(overrides.size()));
      for (const Override& pair : overrides | std::views::reverse)
        table.U16(uint16_t(pair.overriddenIndex));
    }
    return table.Pool();
  }

  ObjectRecord* InheritedMethodTable() const {
    RecordBuilder table;
    for (const InheritedMethod& method : inherited_) {
      table.U16(uint16_t(method.parent));
      table.U16(uint16_t(method.index));
      table.U16(uint16_t(method.position));
    }
    return inherited_.empty() ? nullptr : table.Pool();
  }

  ClassType* cls_;
  std::vector<Parent> parents_;  // the direct ones, the metaclass, then further ancestors
  size_t directParentCount_ = 0;
  size_t versionedParentCount_ = 0;
  std::vector<const SOMReleaseEntry*> entries_;
  std::vector<InheritedMethod> inherited_;
};

}  // namespace

// The encoding itself is dropped; it is made for the errors that it reports on the way.
void CSOM_CheckMethodSignature(FunctionType* type) { CSOM_EncodeSignature(type); }

void CSOM_EmitClassMetadata(ClassType* cls) {
  // After an error the release order or the offsets may be incomplete, and the tables rely on
  // both, so nothing is emitted.
  if (!gErrors.errorsOccurred) ClassDescription(cls).Emit();
}

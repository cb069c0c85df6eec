// Writes single values into the image of an object.
#include "compiler/frontend/data/DataImage.h"

#include <algorithm>

#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

// A number, or the address of a static object plus a number.
struct AddressConstant {
  // Null for a plain number. The address of a plus 8 gives the object a and the addend 8.
  ObjectRecord* object = nullptr;
  // Unsigned, so that subtraction wraps: minus 4 is held as 0xFFFFFFFC and becomes -4 again when
  // it is cast for the relocation.
  uint32_t addend = 0;
};

bool AddObject(ObjectRecord* object, AddressConstant& address) {
  // An alias is replaced by the object behind it, and the offsets add up along the way. An object
  // at a fixed address then contributes just a number.
  for (; object->dataKind == DataKind::Alias; object = object->aliased)
    address.addend += object->aliasOffset;
  if (object->dataKind == DataKind::Absolute)
    address.addend += object->address;
  else
    address.object = object;
  // The addresses of imported data and of thread data are known only when the program runs.
  const bool isComputed =
      !IsFunction(object->type) && (object->qualifiers & (kQualDllImport | kQualThread));
  return object->dataKind != DataKind::Local && !isComputed;
}

// False if the value has to be computed at run time. The address may have been changed partly by
// then, so the caller must discard it.
bool EvaluateAddress(ExprNode* e, AddressConstant& address) {
  if (e->kind == ESTRINGCONST) CInit_MakeStringReference(e);
  switch (e->kind) {
    case EINTCONST: address.addend += e->intValue.Low(); return true;
    case EOBJREF: return AddObject(e->object, address);
    case ETYPCON:
      // A conversion to a type smaller than a pointer would cut the address off, which a
      // relocation cannot express.
      return !IsFloating(e->type) && e->type->size >= kPointerSize &&
             EvaluateAddress(e->operand, address);
    case EADD:
    case ESUB:
      if (e->right->kind != EINTCONST) return false;
      address.addend += e->kind == EADD ? e->right->intValue.Low() : -e->right->intValue.Low();
      return EvaluateAddress(e->left, address);
    default: return false;
  }
}

bool StoreAddress(DataImage& image, int32_t offset, ExprNode* value) {
  AddressConstant address;
  if (!EvaluateAddress(value, address)) return false;
  // A relocation leaves the bytes of the image alone, so IsAllZero has to look at the relocations
  // as well.
  if (address.object) {
    image.relocations =
        CInit_NewRelocation(image.relocations, address.object, offset, int32_t(address.addend));
  } else {
    CMachine_WriteIntConst(&TypeULong, address.addend, image.At(offset, kPointerSize));
  }
  return true;
}

// The fields of one storage unit accumulate.
void StoreBitfield(DataImage& image, const BitfieldType& field, int32_t offset, CInt64 value) {
  // For a field of 5 bits at bit 3 of a 4-byte unit the shift is 32 - 3 - 5 = 24 when counting
  // from the high bit, and 3 otherwise. The mask is 31.
  const int shift = kTarget.bitfieldsFromHighBit ? field.size * 8 - field.bitOffset - field.bitWidth
                                                 : field.bitOffset;
  const uint64_t mask = (uint64_t{1} << field.bitWidth) - 1;
  uint8_t bits[sizeof(uint64_t)];
  CMachine_WriteIntConst(StripEnum(field.base), (value.Unsigned() & mask) << shift, bits);
  uint8_t* unit = image.At(offset, field.size);
  // Combined with OR, so that fields stored earlier in the same unit survive.
  for (int32_t i = 0; i < field.size; ++i) unit[i] |= bits[i];
}

// On false nothing has been written, and the caller turns the value into run-time code or an
// error.
bool StoreConstant(DataImage& image, TypeRecord* type, int32_t offset, ExprNode* value) {
  if (IsPointer(type)) return StoreAddress(image, offset, value);
  if (IsStructOrClass(type) || value->kind != (IsFloating(type) ? EFLOATCONST : EINTCONST))
    return false;
  if (IsFloating(type)) {
    CMachine_WriteFloatConst(type, value->floatValue, image.At(offset, type->size));
  } else if (IsBitfield(type)) {
    StoreBitfield(image, *type->As<BitfieldType>(), offset, value->intValue);
  } else {
    const TypeRecord* stored = IsIntegralOrEnum(type) ? StripEnum(type) : &TypeLong;
    CMachine_WriteIntConst(stored, value->intValue, image.At(offset, stored->size));
  }
  return true;
}

}  // namespace

// Grows the image with zeros as needed: 4 bytes at offset 8 make it at least 12 long. The pointer
// holds until the next call, which may move the bytes.
uint8_t* DataImage::At(int32_t offset, int32_t length) {
  const size_t end = size_t(offset) + size_t(length);
  if (end > bytes.size()) bytes.resize(end);
  return bytes.data() + offset;
}

bool DataImage::IsAllZero() const {
  return !relocations && std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0; });
}

void CInit_StoreScalar(DataImage& image, TypeRecord* type, int32_t offset, ExprNode* value) {
  if (StoreConstant(image, type, offset, value)) return;
  if (image.allowRuntime)
    image.runtimeElements.push_back({type, offset, value, false});
  else
    CError_Error(ErrorCode::IllegalConstantExpression);
}

ExprNode* CInit_ConvertElement(ExprNode* value, TypeRecord* type, uint32_t qualifiers) {
  // The value is converted to the type under the field, as a bit-field type describes only a place
  // in storage.
  if (auto* field = type->TryAs<BitfieldType>()) type = StripEnum(field->base);
  return CExpr_AssignmentConversion(value, type, qualifiers & kQualCV);
}

ExprNode* CInit_MakeElementAssignment(ExprNode* address, int32_t offset, TypeRecord* type,
                                      ExprNode* value) {
  address = CExpr_AddByteOffset(address, offset);
  address->flags &= ~kExprConst;
  if (auto* field = type->TryAs<BitfieldType>()) {
    // The address node carries the field type with its position and width, while the assignment
    // itself works in the base type.
    address = CExpr_NewUnaryNode(address, EBITFIELD);
    address->type = field;
    type = field->base;
  }
  return CExpr_NewAssignmentNode(CExpr_NewIndirectNode(address, type), value);
}

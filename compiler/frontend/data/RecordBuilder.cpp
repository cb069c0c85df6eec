// The compiler's own records on their way to the code generator.

#include "compiler/frontend/data/RecordBuilder.h"

#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/target/TargetTraits.h"

// Words and addresses go into one buffer while relocations are chained beside it; then Define
// gives both to an object, or Pool turns bytes without addresses into a constant.
RecordBuilder::RecordBuilder()
    : ByteWriter(bytes_, kTarget.littleEndian ? Endian::Little : Endian::Big) {}

void RecordBuilder::Address(ObjectRecord* object) {
  // Must precede the U32, which advances the position: after two words the relocation belongs at
  // offset 8, not 12.
  if (object) relocations_ = CInit_NewRelocation(relocations_, object, int32_t(Position()));
  U32(0);
}

void RecordBuilder::Define(ObjectRecord* object) const {
  // The size given to CInit_NewRecordObject must equal the bytes written, such as 12 for three
  // words.
  CError_Assert(object->type->size == int32_t(bytes_.size));
  CInit_DeclareData(object, bytes_.data, relocations_);
}

ObjectRecord* RecordBuilder::Pool() const {
  // Only bytes and a length are passed on below, so relocations would be lost.
  CError_Assert(!relocations_);
  return CInit_NewStringObject(bytes_.size ? bytes_.Text().data() : "", int32_t(bytes_.size),
                               false);
}

ObjectRecord* CInit_NewRecordObject(std::string_view prefix, std::string_view suffix,
                                    int32_t size) {
  ObjectRecord* object = CParser_NewGlobalDataObject();
  object->name = CParser_JoinNames(prefix, suffix);
  object->type = CDecl_NewStructType(size, kPointerSize);
  return object;
}

// The global type table. Only the types that symbols lead to are taken from an object, in the order
// of their first use. Equal types of different objects stay apart.
#pragma once

#include "linker/x86/codeview/CVRecords.h"

class CVTypeTable {
 public:
  // Takes the type records that the following local indexes refer to.
  void BeginObject(const ObjFile& object);

  // The global index for one of the object's. The type and all that it refers to are added.
  uint32_t GlobalIndex(uint32_t localIndex);

  void Write(ByteWriter& out) const;

 private:
  struct LocalType {
    ByteSpan record;
    uint32_t globalIndex = 0;
  };

  uint32_t Reserve(uint32_t localIndex);

  std::vector<LocalType> localTypes_;
  std::vector<uint32_t> offsets_;
  ByteBuffer records_;
  std::vector<uint32_t> pendingFields_;  // places in `records_` that still hold local indexes
};

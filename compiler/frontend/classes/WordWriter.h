// Builds the tables that the run-time library reads.
#pragma once

#include <vector>

#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/model/Types.h"
#include "compiler/frontend/target/CMachine.h"

constexpr int32_t kWordSize = 4;

// The data of an object, as a growing sequence of words.
class WordWriter {
 public:
  void Word(uint32_t value) {
    bytes_.resize(bytes_.size() + kWordSize);
    CMachine_WriteIntConst(&TypeULong, value, &bytes_[bytes_.size() - kWordSize]);
  }

  void Words(std::initializer_list<int32_t> values) {
    for (const int32_t value : values) Word(value);
  }

  // The address of an object, which may be null.
  void Address(ObjectRecord* object) {
    if (object) relocations_ = CInit_NewRelocation(relocations_, object, Size());
    Word(0);
  }

  int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
  void Define(ObjectRecord* object) const {
    CInit_DeclareData(object, bytes_.data(), relocations_);
  }

 private:
  std::vector<uint8_t> bytes_;
  DataRelocation* relocations_ = nullptr;
};

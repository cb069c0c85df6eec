// A record can refer to a later one, so the references of an object's new types are translated when
// all its records have been read. Only then do they become candidates for sharing.
#include "linker/ppc/symbolics/SymTypeMerger.h"

#include "common/support/ByteReader.h"

namespace {

// 0 for a record that has not been read, or doesn't exist.
int32_t Translate(const std::vector<int32_t>& translation, int32_t index) {
  if (index >= 0) return index;
  // Index -3 is at place 3. Negating as unsigned is defined even for the lowest integer.
  const uint32_t place = -uint32_t(index);
  return place < translation.size() ? translation[place] : 0;
}

int32_t LinkNameId(const ObjectFile& file, int32_t id) { return id > 0 ? file.nameMap[id]->id : 0; }

bool CanBeIncomplete(const SymTypeRecord& type) {
  return type.kind == LocType::Struct || type.kind == LocType::Enum;
}

bool Completes(const SymTypeRecord& type, const SymTypeRecord& earlier) {
  // True only for a definition with members after one without, so a full type is never replaced.
  return CanBeIncomplete(type) && earlier.members.empty() && !type.members.empty();
}

int32_t BasicTypeOfSize(uint32_t size) {
  switch (size) {
    case 1: return kSymUByte;
    case 2: return kSymUWord;
    case 4: return kSymULong;
    default: return kSymVoid;
  }
}

}  // namespace

SymTypeMerger::Key SymTypeMerger::KeyOf(const SymTypeRecord& type) {
  if (type.kind == LocType::Pointer) return {type.kind, type.type, type.pointerLevels};
  if (type.kind == LocType::Array) return {type.kind, type.type, type.size};
  return {type.kind, type.name, 0};
}

int32_t SymTypeMerger::Add(SymTypeRecord record, const ObjectFile& file,
                           const Translation& translation) {
  // This has to be read first, because LinkNameId turns each negative id into 0.
  const bool isAnonymous = record.name < 0;
  record.name = LinkNameId(file, record.name);
  if (isAnonymous && !anonymousNames_.empty()) {
    record.name = anonymousNames_.front()->id;
    anonymousNames_ = anonymousNames_.subspan(1);
  }
  for (SymTypeMember& member : record.members) member.name = LinkNameId(file, member.name);
  // A reference back to an earlier record is translated now, so that a pointer or array can match
  // a known key. A forward one gives 0 here and stays negative for Publish; it matches nothing, as
  // published keys hold translated types.
  if (const int32_t known = Translate(translation, record.type)) record.type = known;

  const auto found = isAnonymous ? positions_.end() : positions_.find(KeyOf(record));
  if (found == positions_.end()) {
    record.index = nextIndex_++;
  } else {
    MergedType& earlier = types_[found->second];
    if (!Completes(record, earlier)) return earlier.index;
    // The full type takes over the index, so references already made to the incomplete one lead to
    // it. The old record stays in types_, marked, because positions_ holds places in that vector.
    record.index = earlier.index;
    earlier.superseded = true;
    positions_.erase(found);
  }
  // This may move the vector, so `earlier` must not be used from here on.
  return types_.emplace_back(MergedType{std::move(record)}).index;
}

void SymTypeMerger::Publish(size_t position, const Translation& translation) {
  MergedType& type = types_[position];
  type.type = Translate(translation, type.type);
  type.indexType = Translate(translation, type.indexType);
  for (SymTypeMember& member : type.members) {
    // The type of a bit field is kept as it was read.
    if (!member.IsBitField()) member.type = Translate(translation, member.type);
  }
  const auto [place, isNew] = positions_.try_emplace(KeyOf(type), position);
  // Records of one object aren't matched with each other in Add, so two can have the same key. The
  // first keeps the place unless the second has the members that it lacks.
  if (!isNew && Completes(type, types_[place->second])) place->second = position;
}

void SymTypeMerger::Merge(const ObjectFile& file) {
  std::vector<SymTypeRecord> records = Symbolics_ReadTypes({file.symbolics, Endian::Big});
  if (records.empty()) return;
  Translation& translation = translations_[&file];
  // Three records use places 1 to 3, and place 0 is spare.
  translation.resize(records.size() + 1);

  const size_t firstNew = types_.size();
  for (SymTypeRecord& record : records) {
    // Read before the record is moved from.
    const uint32_t place = -uint32_t(record.index);
    const int32_t index = Add(std::move(record), file, translation);
    // Filled in as the loop goes, so Add can already translate references to the records before
    // this one.
    if (place < translation.size()) translation[place] = index;
  }
  // Publishing waits for the whole translation, or forward references would become 0.
  for (size_t position = firstNew; position < types_.size(); ++position) {
    Publish(position, translation);
  }
}

int32_t SymTypeMerger::MapTypeIndex(const ObjectFile& file, int32_t index, uint32_t size) const {
  if (index > 0) return index;
  const auto found = translations_.find(&file);
  // An object without type records has no translation, so its variables fall back on their size: 2
  // bytes give kSymUWord, and 3 give kSymVoid.
  if (index == 0 || uint32_t(index) == kNoSymbolics || found == translations_.end()) {
    return BasicTypeOfSize(size);
  }
  return Translate(found->second, index);
}

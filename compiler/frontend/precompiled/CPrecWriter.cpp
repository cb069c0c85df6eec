// Writes a precompiled header: a copy of every record that the roots lead to.
//
// A record gets its place in the image when it is first met, and is copied there when its turn in
// the queue comes. So the walk needs no stack, however long the lists are, and fills the image from
// front to back. The names that the records use come last.

#include <algorithm>
#include <map>
#include <unordered_map>

#include "common/host/CLBuild.h"
#include "common/host/CLFileOps.h"
#include "common/host/CLMain.h"
#include "common/host/plugin/PluginHost.h"
#include "common/support/MemPool.h"
#include "common/support/Text.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/precompiled/CPrec.h"
#include "compiler/frontend/precompiled/RecordFields.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

// Asks the host where the header goes, builds the whole file in memory and then writes it.
// ImageWriter needs its steps in order: the roots get places, the queue is copied, which places
// what those records point at, then come the names and last the sections. While a record is
// copied, its list of fields calls back into the writer, which replaces pointers by offsets and
// notes their positions. From these notes the reader makes addresses again.
constexpr uint32_t kSectionAlignment = 8;
constexpr size_t kRecordsBetweenPolls = 1024;

class ImageWriter {
 public:
  ImageWriter() {
    const std::vector<void*> fixed = CPrec_BuildFixedObjects();
    // The file knows a fixed object by its index in this list, and the reader builds the list
    // again to look it up. Both must therefore get the same order.
    for (size_t index = 0; index < fixed.size(); ++index) fixedIndexes_[fixed[index]] = index;
    fixedUses_.resize(fixed.size());
    // Offset 0 means null in a stored field, and "no place yet" in offsets_ and shapes_.
    Reserve(kImageAlignment);  // so that no record is at 0
  }

  // ---- What the lists of fields call. Each turns a pointer of the copy into an offset. ----

  template <class... Records>
  void operator()(Records*&... fields) {
    (Link(fields), ...);
  }

  template <class Element>
  void Array(Element*& field, size_t count) {
    SetOffset(field, field && count ? PlaceArray(field, count) : 0);
  }

  void Tokens(TokenRecord*& field, size_t count) {
    const uint32_t offset = count ? PlaceArray(field, count) : 0;
    if (count) tokenArrays_.push_back({offset, uint32_t(count)});
    SetOffset(field, offset);
  }

  // ---- The image ----

  // The offset of a record that the header points at.
  template <class Record>
  uint32_t Root(Record* record) {
    return record ? Place(record) : 0;
  }

  void CopyQueuedRecords() {
    // Copying a record can add others to the queue, so the size is read again on each turn.
    for (size_t next = 0; next < queue_.size(); ++next) {
      if (next % kRecordsBetweenPolls == 0 && CPlugin_UserBrokeOff()) CError_UserBreak();
      // The entry is copied out because a reference into the vector would dangle once the queue
      // grows.
      const Queued entry = queue_[next];
      (this->*entry.copy)(entry);
    }
  }

  // A stored name has the offset of the next one of its bucket in `next`.
  void CPrec_WriteNameTable(PrecompiledHeader& header) {
    // The records must all be in place by now, because the reader tells a name from a record by
    // comparing its offset with this one.
    header.namesOffset = image_.size;
    header.nameCount = uint32_t(nameOffsets_.size());
    for (size_t bucket = 0; bucket < header.names.size(); ++bucket) {
      uint32_t previous = 0;
      for (const NameEntry* name = unitNames.Buckets()[bucket]; name; name = name->next) {
        const auto used = nameOffsets_.find(name);
        // Names that no copied record uses are left out of the chain. If a bucket holds A, B and C
        // and B is unused, header.names leads to A, and A's `next` to C.
        if (used == nameOffsets_.end()) continue;
        used->second = WriteName(name);
        if (previous)
          Patch(previous + offsetof(NameEntry, next), used->second);
        else
          header.names[bucket] = used->second;
        previous = used->second;
      }
    }
    // Until now these fields still hold the addresses that the names have in this run.
    for (const auto& [position, name] : nameUses_) Patch(position, nameOffsets_[name]);
  }

  // ---- The file ----

  void CPrec_WriteSections(ByteWriter& out, PrecompiledHeader& header) {
    const auto section = [&out](auto write) {
      const uint32_t start = out.Position();
      write();
      return PrecompiledSection{.size = out.Position() - start, .offset = start};
    };
    header.imageSize = image_.size;
    header.data = section([&] { Precompiled_Pack(out, image_.Bytes()); });
    std::ranges::reverse(relocations_);
    header.relocationCount = uint32_t(relocations_.size());
    header.relocations = section([&] { Precompiled_WriteRelocations(out, relocations_); });
    out.Align(kSectionAlignment);
    header.fixedObjects = section([&] { WriteFixedUses(out); });
    // Without arrays the section keeps size 0, which the reader takes to mean that there are none.
    if (!tokenArrays_.empty()) header.tokenPositions = section([&] { WriteTokenArrays(out); });
  }

 private:
  // `copy` is the instance of Copy for the record's own type, which lets one queue hold records of
  // different types. `records` points at the originals, which must stay alive until their turn.
  struct Queued {
    void (ImageWriter::*copy)(const Queued&);
    const void* records;
    uint32_t offset;
    uint32_t count;
  };

  // What makes two pointer or array types the same.
  using Shape = std::tuple<TypeKind, int32_t, const TypeRecord*, Qualifiers>;

  uint32_t Reserve(size_t size) {
    const uint32_t offset = image_.size;
    ByteBuffer_Skip(image_, AlignUp(size, kImageAlignment));
    return offset;
  }

  void Patch(uint32_t position, uintptr_t offset) {
    std::memcpy(image_.data + position, &offset, sizeof offset);
  }

  // Where a field of the record that is being copied goes.
  uint32_t PositionOf(const void* field) const {
    // This works for fields of the copy that Copy is holding. If the record goes to offset 256 and
    // the field lies 16 bytes into it, the result is 272.
    return copyOffset_ + uint32_t(static_cast<const char*>(field) - copy_);
  }

  template <class Record>
  void SetOffset(Record*& field, uint32_t offset) {
    // A zero gets no relocation, since the reader would turn it into the address of the image's
    // start instead of leaving it null.
    if (offset) relocations_.push_back(PositionOf(&field));
    field = std::bit_cast<Record*>(uintptr_t{offset});
  }

  template <class Record>
  void Link(Record*& field) {
    if (!field) return;
    const auto fixed = fixedIndexes_.find(field);
    if (fixed == fixedIndexes_.end()) return SetOffset(field, Place(field));
    // A fixed object is not stored. The field stays null in the image, and the reader puts the
    // address of its own object at the position noted here.
    fixedUses_[fixed->second].push_back(PositionOf(&field));
    field = nullptr;
  }

  void Link(NameEntry*& field) {
    if (!field) return;
    // The mere lookup enters the name with offset 0, which marks it as used. CPrec_WriteNameTable
    // supplies the real offset.
    nameOffsets_[field];
    nameUses_.emplace_back(PositionOf(&field), field);
    relocations_.push_back(PositionOf(&field));
  }

  template <class Element>
  uint32_t PlaceArray(const Element* elements, size_t count) {
    // The reader steps through an array by the size in memory.
    if constexpr (kStoredSize<Element> != sizeof(Element)) CError_Assert(count == 1);
    const uint32_t offset = Reserve(count * kStoredSize<Element>);
    // An element of one byte cannot hold a pointer, so it needs no turn in the queue.
    if constexpr (sizeof(Element) == 1)
      std::memcpy(image_.data + offset, elements, count);
    else
      queue_.push_back({&ImageWriter::Copy<Element>, elements, offset, uint32_t(count)});
    return offset;
  }

  template <class Record>
  uint32_t Place(Record* record) {
    uint32_t& offset = offsets_[record];
    // The offset is noted before the record is copied, so records that point at each other do not
    // keep the walk going: the second meeting finds the place.
    if (!offset) offset = PlaceArray(record, 1);
    return offset;
  }

  // Declarators and expressions make the same derived types over and over.
  template <class Type>
  uint32_t PlaceShared(Type* type, const TypeRecord* target, Qualifiers qualifiers) {
    // A shape does not include the list of protocols, so id<P> and id<Q> would become one type if
    // they were shared.
    if (gOptions.faster_pch_gen || type->size == 0 || (qualifiers & kQualHasProtocols))
      return Place<Type>(type);
    // Targets are compared by address. Two alike int* records get one place, but two int** records
    // built on them keep two, though both then lead to the same stored int*.
    uint32_t& offset = shapes_[{type->kind, type->size, target, qualifiers}];
    if (!offset) offset = Place<Type>(type);
    return offset;
  }

  uint32_t Place(PointerType* type) { return PlaceShared(type, type->target, type->qualifiers); }
  uint32_t Place(ArrayType* type) { return PlaceShared(type, type->element, 0); }
  // The basic types are all fixed.
  uint32_t Place(BasicType*) { CError_InternalError(); }

  // A record has to be placed under its own type, because that decides how many bytes and which
  // fields are copied.
  uint32_t Place(TypeRecord* type) {
    switch (type->kind) {
      case TypeKind::Enum: return Place(type->As<EnumType>());
      case TypeKind::Struct: return Place(type->As<StructType>());
      case TypeKind::Class: return Place(type->As<ClassType>());
      case TypeKind::Function: return Place(type->As<FunctionType>());
      case TypeKind::Bitfield: return Place(type->As<BitfieldType>());
      case TypeKind::TemplateParam: return Place(type->As<TemplateParamType>());
      case TypeKind::MemberPointer: return Place(type->As<MemberPointerType>());
      case TypeKind::Pointer: return Place(type->As<PointerType>());
      case TypeKind::Array: return Place(type->As<ArrayType>());
      default: CError_InternalError();
    }
  }

  uint32_t Place(ObjectBase* object) {
    switch (object->kind) {
      case ObjectKind::EnumConstant: return Place(object->As<EnumConstant>());
      case ObjectKind::Typedef: return Place(object->As<TypedefObject>());
      case ObjectKind::Tag: return Place(object->As<TagObject>());
      case ObjectKind::NameSpace: return Place(object->As<NameSpaceObject>());
      case ObjectKind::MemberVar: return Place(object->As<MemberVar>());
      case ObjectKind::Object: return Place(object->As<ObjectRecord>());
    }
    CError_InternalError();
  }

  // The pointers are replaced in a copy, so the unit's own records stay as they are. PositionOf
  // relies on copy_ and copyOffset_, which must therefore be set before Fields runs.
  template <class Record>
  void Copy(const Queued& entry) {
    copyOffset_ = entry.offset;
    for (Record record : std::span(static_cast<const Record*>(entry.records), entry.count)) {
      copy_ = reinterpret_cast<const char*>(&record);
      Fields(*this, record);
      ClearPadding(record);
      std::memcpy(image_.data + copyOffset_, &record, sizeof record);
      copyOffset_ += kStoredSize<Record>;
    }
  }

  uint32_t WriteName(const NameEntry* name) {
    // The extra byte is for the zero that ends the text, which the reader checks. `binding` is not
    // copied, because the reader takes one in a stored name for the link to a name it already has.
    const uint32_t offset = Reserve(offsetof(NameEntry, name) + name->length + 1);
    auto* copy = reinterpret_cast<NameEntry*>(image_.data + offset);
    copy->length = name->length;
    copy->hash = name->hash;
    std::memcpy(copy->name, name->name, name->length);
    return offset;
  }

  void WriteFixedUses(ByteWriter& out) const {
    for (uint32_t index = 0; index < fixedUses_.size(); ++index) {
      // A count of 0 ends the section, so an unused object must not write one. If object 3 alone
      // is used, at 64 and 136, the words are 2, 3, 64, 136, 0.
      if (fixedUses_[index].empty()) continue;
      out.U32(uint32_t(fixedUses_[index].size()));
      out.U32(index);
      for (uint32_t position : fixedUses_[index]) out.U32(position);
    }
    out.U32(0);
  }

  void WriteTokenArrays(ByteWriter& out) const {
    for (const auto& [offset, count] : tokenArrays_) {
      out.U32(offset);
      out.U32(count);
    }
    // Zero can mark the end because no array lies at offset 0.
    out.U32(0);
  }

  ByteBuffer image_;
  std::vector<Queued> queue_;
  const char* copy_ = nullptr;  // of the record whose turn it is
  uint32_t copyOffset_ = 0;

  std::unordered_map<const void*, uint32_t> offsets_;
  std::unordered_map<const void*, size_t> fixedIndexes_;
  std::unordered_map<const NameEntry*, uint32_t> nameOffsets_;
  std::map<Shape, uint32_t> shapes_;

  // Positions in the image.
  std::vector<uint32_t> relocations_;
  std::vector<std::vector<uint32_t>> fixedUses_;
  std::vector<std::pair<uint32_t, const NameEntry*>> nameUses_;
  std::vector<std::pair<uint32_t, uint32_t>> tokenArrays_;
};

void CPrec_WriteMacros(ImageWriter& image, PrecompiledHeader& header) {
  for (size_t bucket = 0; bucket < header.macros.size(); ++bucket) {
    // The cells come from the permanent pool because they are copied when the queue is worked off,
    // after this function has returned. A bucket without macros stores 0.
    MacroList* list = nullptr;
    for (const NameEntry* name = unitNames.Buckets()[bucket]; name; name = name->next) {
      if (MacroRecord* macro = CPrep_BoundMacro(name))
        list = permanentPool.Copy(MacroList{list, macro});
    }
    header.macros[bucket] = image.Root(list);
  }
}

ByteBuffer CPrec_BuildFile() {
  PluginHost_ShowStatus(*gContext.host, GeneralMessage::kAnalyzingSymbolTable, {});
  // This must come before the macros are collected, so that the predefined ones are not stored.
  // The reader sets up its own after loading.
  CPrep_RemovePredefinedMacros();
  PrecompiledHeader header = {.target = kTarget.precompiledHeaderCode,
                              .checkHeaderFlags = gOptions.check_header_flags,
                              .cplusplus = gOptions.cplusplus,
                              .compiler = CLBuild_Identity()};
  ImageWriter image;
  CPrec_WriteMacros(image, header);
  CPrec_ForEachRoot(header, [&](uint32_t& offset, auto* root) { offset = image.Root(root); });
  CPrec_ForEachCounter(header, [](uint32_t& stored, uint32_t counter) { stored = counter; });
  image.CopyQueuedRecords();
  image.CPrec_WriteNameTable(header);

  PluginHost_ShowStatus(*gContext.host, GeneralMessage::kWritingPrecompiledHeader, {});
  ByteBuffer file;
  ByteWriter out(file, kHostEndian);
  out.Zeros(PrecompiledHeader::kSize);
  image.CPrec_WriteSections(out, header);
  // The checksum is taken over the bytes of the file, so the finished header has to be in place
  // first. The second patch then adds the checksum itself.
  Record_Patch(out, 0, header);
  header.checksum = Precompiled_Checksum(file.Bytes());
  Record_Patch(out, 0, header);
  return file;
}

void ReportCreationFailure(int32_t code) {
  CError_ReportGeneral(Text_Format(GeneralMessage::kCannotCreatePrecompiledHeader, code).c_str());
}

}  // namespace

void CPrec_WritePrecompiledHeader() {
  FileSpec spec = gContext.sourceSpec;
  const PluginStatus answer =
      PluginHost_GetPrecompileTarget(*gContext.host, spec, CPrep_GetPrecompileTarget());
  if (answer != PluginStatus::Ok) return ReportCreationFailure(int32_t(answer));

  // The contents are complete before the file is created, so a user's break during the copying
  // leaves no file behind.
  const ByteBuffer contents = CPrec_BuildFile();
  FileRef file;
  status_t status = CLGlue_CreateAndOpen(spec, file, kFileKindPrecompiledHeader);
  if (status != QO_OK) return ReportCreationFailure(status);
  status = CLFileOps_Write(file, contents.data, contents.size);
  // A failure to close counts like a failure to write, and the host hears of the file after both
  // have succeeded.
  if (status == QO_OK) status = CLFileOps_Close(file);
  if (status == QO_OK) {
    PluginHost_NoteFileWritten(*gContext.host, spec);
  } else {
    CLFileOps_DeleteFile(spec);
    // An interrupted run says so itself when it ends.
    if (CLMain_UserBreakPending()) return;
    CError_ReportGeneral(
        Text_Format(GeneralMessage::kCannotWritePrecompiledHeader, status).c_str());
  }
}

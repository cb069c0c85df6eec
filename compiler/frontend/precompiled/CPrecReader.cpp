// Reads a precompiled header. The image is unpacked into the permanent pool, its offsets become
// addresses, and its records are then the unit's own.
//
// The checksum stands for the contents of the records, whose pointers are trusted once it matches.
// The sections, the header's offsets and the names, which the reader itself walks, are checked
// against the file and the image as well.

#include <ranges>
#include <vector>

#include "common/host/CLBuild.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/InlineFunction.h"
#include "compiler/frontend/precompiled/CPrec.h"
#include "compiler/frontend/precompiled/Snapshot.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/target/TargetTraits.h"

namespace {

void Require(bool condition) {
  if (!condition) [[unlikely]]
    throw MalformedInput();
}

PrecompiledHeader ReadHeader(ByteReader file) {
  const auto header = Record_Read<PrecompiledHeader>(file);
  Require(header.magic == kPrecompiledMagic);
  if (header.version != kPrecompiledVersion) CError_ErrorTerm(ErrorCode::IllegalPrecompiledVersion);
  if (header.target != kTarget.precompiledHeaderCode)
    CError_ErrorTerm(ErrorCode::IllegalPrecompiledFlags);
  Require(header.checksum == Precompiled_Checksum(file.All()));
  // Another build of the compiler may have records of other shapes, with the same version.
  if (header.compiler != CLBuild_Identity()) CError_ErrorTerm(ErrorCode::IllegalPrecompiledVersion);
  return header;
}

class ImageReader {
 public:
  explicit ImageReader(ByteSpan file) : file_(file, kHostEndian), header_(ReadHeader(file_)) {}

  void Load() {
    Unpack();
    InternNames();
    Relocate();
    LinkFixedObjects();
    PlaceTokens();
  }

  void Install() {
    gOptions.check_header_flags = header_.checkHeaderFlags != 0;
    for (uint32_t offset : header_.macros) {
      for (const MacroList* cell = Root<MacroList>(offset); cell; cell = cell->next)
        cell->macro->name->binding = cell->macro;
    }
    CPrec_ForEachRoot(header_, [this]<class Record>(uint32_t offset, Record*& root) {
      root = Root<Record>(offset);
    });
    CPrec_ForEachCounter(header_, [](uint32_t stored, uint32_t& counter) { counter = stored; });
    gGlobalNameSpace->index = nullptr;
    gGlobalNameSpace->indexSize = 0;
  }

 private:
  ByteReader Section(PrecompiledSection section) const {
    return file_.Slice(section.offset, section.size);
  }

  // So many records at an offset, which have to end before the names.
  template <class Record>
  Record* At(uint32_t offset, uint64_t count = 1) const {
    Require(offset % kImageAlignment == 0 &&
            offset + count * sizeof(Record) <= header_.namesOffset);
    return reinterpret_cast<Record*>(image_ + offset);
  }

  template <class Record>
  Record* Root(uint32_t offset) const {
    return offset ? At<Record>(offset) : nullptr;
  }

  NameEntry* NameAt(uint64_t offset) const {
    Require(offset % kImageAlignment == 0 && offset >= header_.namesOffset &&
            offset < header_.imageSize && header_.imageSize - offset >= sizeof(NameEntry));
    return reinterpret_cast<NameEntry*>(image_ + offset);
  }

  void Unpack() {
    const ByteSpan packed = Section(header_.data).All();
    Require(header_.imageSize <= packed.size() * kPrecompiledMaxZeroRun &&
            header_.namesOffset <= header_.imageSize &&
            header_.nameCount <= header_.imageSize / sizeof(NameEntry));
    image_ = static_cast<uint8_t*>(permanentPool.AllocFilled(header_.imageSize));
    Precompiled_Unpack(packed, {image_, header_.imageSize});
  }

  // A name that the unit has already stays the one name of its text. The image's record of such
  // a name is left with a pointer to it, for the relocation.
  void InternNames() {
    unitNames.Reserve(header_.nameCount);
    uint64_t end = header_.namesOffset;
    for (uint64_t offset : header_.names) {
      while (offset) {
        NameEntry* name = NameAt(offset);
        Require(offset >= end);
        end = offset + offsetof(NameEntry, name) + name->length + 1;
        Require(end <= header_.imageSize && name->name[name->length] == '\0');
        offset = std::bit_cast<uintptr_t>(name->next);
        NameEntry* known = unitNames.Adopt(name);
        if (known != name) name->binding = known;
      }
    }
  }

  void* AddressOf(uintptr_t offset) const {
    if (offset < header_.namesOffset) return image_ + offset;
    NameEntry* name = NameAt(offset);
    return name->binding ? name->binding : name;
  }

  void Relocate() {
    Precompiled_ForEachRelocation(Section(header_.relocations).All(), header_.relocationCount,
                                  [this](uint32_t position) {
                                    void*& word = *At<void*>(position);
                                    word = AddressOf(std::bit_cast<uintptr_t>(word));
                                  });
  }

  void LinkFixedObjects() {
    const std::vector<void*> fixed = CPrec_BuildFixedObjects();
    ByteReader groups = Section(header_.fixedObjects);
    while (uint32_t count = groups.U32()) {
      const uint32_t index = groups.U32();
      Require(index < fixed.size());
      while (count-- > 0) *At<void*>(groups.U32()) = fixed[index];
    }
  }

  // Messages about stored tokens point at the place that includes the header.
  void PlaceTokens() {
    if (header_.tokenPositions.size == 0) return;
    const SourcePosition here = CPrep_GetCurrentFilePos();
    ByteReader arrays = Section(header_.tokenPositions);
    while (const uint32_t offset = arrays.U32()) {
      const uint32_t count = arrays.U32();
      for (TokenRecord& token : std::span(At<TokenRecord>(offset, count), count)) {
        token.file = here.file;
        token.offset = here.offset;
      }
    }
  }

  ByteReader file_;
  PrecompiledHeader header_;
  uint8_t* image_ = nullptr;
};

// The data newest first, and then the functions in the order in which the text generates them.
void DeclareRecordedData() {
  std::vector<ObjectRecord*> functions;
  for (const RecordedData* data = std::exchange(gRecordedData, nullptr); data; data = data->next) {
    switch (data->kind) {
      case RecordedKind::Data:
        CInit_DeclareData(data->object, data->bytes, data->relocations);
        break;
      case RecordedKind::Tentative: CInit_AddTentativeObject(data->object); break;
      case RecordedKind::Function: functions.push_back(data->object); break;
    }
  }
  for (ObjectRecord* function : std::views::reverse(functions)) {
    function->inlineFunction->queued = true;
    CInline_GenerateDeferredFunction(function);
  }
}

}  // namespace

void CPrec_ReadPrecompiledHeader(std::span<const uint8_t> file) {
  if (!CScope_GlobalScopeIsPristine()) CError_ErrorTerm(ErrorCode::IllegalUseOfPrecompiledHeader);
  try {
    ImageReader reader(file);
    reader.Load();
    reader.Install();
    CInline_NoteStoredBodies();
    CException_NoteTemporaries();
    CScope_PushNameSpace(gGlobalNameSpace);
    Require(CParser_NameRuntimeObjects(true));
  } catch (const MalformedInput&) {
    CError_ErrorTerm(ErrorCode::IllegalPrecompiledData);
  }
  CPrep_InitPredefinedMacros();
  // A header that is built on this one stores the definitions again.
  if (!gContext.precompiling) DeclareRecordedData();
}

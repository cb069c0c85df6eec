// Turns the debug information of an XCOFF object, its stabs and line numbers, into the symbolics
// block that a compiled object has.
#pragma once

#include <map>
#include <string>

#include "common/host/CLFileOps.h"
#include "linker/ppc/objects/SYMObjTypes.h"
#include "linker/ppc/objects/XCOFFModule.h"

class StabsConverter {
 public:
  StabsConverter(const XCOFFModule& module, ObjectBuilder& object, const FileSpec& file,
                 bool warnOfMissingSources);

  // Reads the stabs of a source file. Its csects are then described before the next is read.
  void ConvertStabs(const FileGroup& group);

  // Fills in a definition's symbolics fields, and writes a source break before it if one is due.
  void Describe(const Csect& csect, DefinitionHunk& hunk);

  // Ends the block.
  ByteSpan WriteBlock();

 private:
  struct Function {
    bool isProcedure = false;
    uint32_t startLine = 1;
    std::vector<SymbolicsVariable> locals;
  };

  struct Data {
    int32_t type = kNoSymbolics;
    std::vector<StabMember> staticMembers;
  };

  // A parsed stab. It is recorded when its source file has defined all its types.
  struct Stab {
    const XCOFFEntry* symbol;
    std::string name;
    const StabType* type;
    bool isVariable;
    Function* function;
    const Csect* staticBlock;
  };

  // The part of the line number table, by file offsets, that comes from an included file.
  struct Include {
    std::string_view name;
    uint32_t first;
    uint32_t last;
  };

  struct Line {
    uint32_t number;
    uint32_t codeOffset;
    std::string_view fileName;
  };

  struct SourceFile {
    std::string path;  // empty if the file was not found
    uint32_t modificationTime = 0;
    std::vector<uint32_t> lineStarts;

    std::optional<uint32_t> OffsetOf(uint32_t line) const;
  };

  // What is known of the source file whose stabs were read last.
  struct GroupState {
    std::string_view sourceName;
    std::unordered_map<const XCOFFEntry*, Function> functions;
    std::unordered_map<const Csect*, Data> data;
    std::unordered_map<std::string_view, const XCOFFEntry*> dataByName;
    std::vector<Include> openIncludes;
    std::vector<Include> includes;
    std::vector<Stab> stabs;
    Function* function = nullptr;
    const Csect* staticBlock = nullptr;
  };

  using Symbols = std::span<const XCOFFEntry>;

  void ConvertSymbol(const XCOFFEntry& symbol, Symbols& rest);
  void EnterCsectOrLabel(const XCOFFEntry& symbol);
  void ConvertStab(const XCOFFEntry& symbol, Symbols& rest);
  void ParseStab(const XCOFFEntry& symbol, std::string_view text);
  void RecordStab(const Stab& stab);
  void RecordGlobal(const Stab& stab);
  void AddStaticMember(const Csect& csect, const Stab& stab, uint32_t offset);
  void DescribeData(const Csect& csect, DefinitionHunk& hunk);
  void DescribeCode(const Csect& csect, DefinitionHunk& hunk);
  std::string_view FileOfLine(uint32_t tableOffset) const;
  void ReadLines(const XCOFFEntry& function, std::vector<Line>& lines) const;
  const SourceFile& FindSource(std::string_view name);
  const SourceFile& SwitchSource(std::string_view name);

  const XCOFFModule& module_;
  ObjectBuilder& object_;
  std::string folder_;
  bool warnOfMissingSources_;
  StabTypeTable stabTypes_;
  std::deque<StabType> staticBlockTypes_;
  SYMObjTypes types_;
  ByteBuffer block_;
  ByteWriter blockWriter_{block_, Endian::Big};
  GroupState group_;
  std::map<std::string_view, SourceFile> sources_;
  const SourceFile* lastSource_ = nullptr;
};

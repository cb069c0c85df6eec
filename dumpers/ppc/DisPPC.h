// What the parts of the PowerPC dumper share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/formats/SymbolicsRecords.h"
#include "dumpers/common/Dumper.h"
#include "linker/ppc/objects/ObjConvert.h"

// A name given with -m.
struct WantedModule {
  std::string name;
  bool found = false;
};

struct DisPPCOptions {
  bool showCode = true;
  bool extendedMnemonics = true;
  bool mixSource = false;
  bool noOffsets = false;
  bool showData = true;
  bool showExceptionTables = true;
  bool showSymbols = false;
  bool showNames = true;
  bool noHeader = false;
  std::vector<WantedModule> moduleList;
};

// One object that is being listed.
struct ObjectDump {
  Listing& out;
  DisPPCOptions& options;
  PowerObject object;
  std::optional<std::string> source;  // the text to interleave; its lines end in CR or CR LF

  // A name as it is shown, cut when it is long; "<none>" for the id 0.
  std::string Name(uint32_t id) const;
  // The same in quotes, followed by the id in parentheses.
  std::string NameAndId(uint32_t id) const;
  // The record of a code hunk's function, if it has one.
  std::optional<SymFunctionRecord> Function(const DefinitionHunk& code) const;
};

// Lists an object or a container; throws MalformedInput for a damaged one.
void DisPPC_DumpContents(Listing& out, DisPPCOptions& options, ByteSpan bytes,
                         std::string_view path);

// Lists the instructions of a code hunk, given the entries and references that follow it.
void DisPPC_DumpCode(ObjectDump& dump, const Definition& code, std::span<const Hunk> followers);
// Reads a source for interleaving, or reports why it can't be read.
std::optional<std::string> DisPPC_ReadSourceFile(std::string_view path);
// Turns every CR and CR LF into LF.
void DisPPC_ConvertLineEnds(std::string& text);

// Lists the ranges and actions of an exception table.
void DisPPC_DumpExceptionTable(Listing& out, ByteSpan table);

// Lists the type records of the symbolics block.
void DisSym_DumpTypes(ObjectDump& dump);
// Lists the statements and variables of a function.
void DisPPC_DumpLocals(ObjectDump& dump, const DefinitionHunk& code,
                       const SymFunctionRecord& function);
// A type index as it is shown.
std::string DisSym_TypeText(int32_t index);

// Decodes PowerPC objects and their containers. What comes out has been checked: every name id is
// in the name table, every entry point and reference lies inside its definition, and the symbolics
// can be read. Anything else throws MalformedInput. The results point into the input.
#pragma once

#include <variant>
#include <vector>

#include "common/formats/ObjContainer.h"
#include "common/formats/PowerObject.h"

struct Definition {
  DefinitionHunk header;
  ByteSpan contents;  // empty if uninitialised
};

struct MethodCalls {
  uint32_t className = 0;
  std::vector<uint16_t> methods;
};

struct ClassDefinition {
  ClassDefHunk header;
  std::vector<ClassDefBase> bases;
};

struct Hunk {
  HunkKind kind;
  std::variant<MarkerHunk, SegmentHunk, Definition, EntryHunk, ImportHunk, XrefHunk,
               ImportContainerHunk, SourceBreakHunk, MethodCalls, ClassDefinition>
      fields;

  template <class Fields>
  const Fields& As() const {
    return std::get<Fields>(fields);
  }
};

struct ObjectName {
  uint16_t hash = 0;
  std::string_view text;
};

struct PowerObject {
  ObjFileHeader header;
  std::vector<ObjectName> names;  // by id; the first is empty
  ByteSpan symbolics;             // the whole block, or nothing

  // Those after HUNK_START. The last is HUNK_END, or one of a kind that has no known layout.
  std::vector<Hunk> hunks;
};

// Whether the bytes begin like an object.
bool ObjConvert_IsObject(ByteSpan bytes);

PowerObject ObjConvert_ConvertObject(ByteSpan bytes);
// The same into an object whose buffers are reused.
void ObjConvert_ConvertObject(ByteSpan bytes, PowerObject& into);

// The members of a container that lies within `depth` others.
std::vector<ObjContainerMember> ObjConvert_ConvertContainer(ByteSpan bytes, int depth);

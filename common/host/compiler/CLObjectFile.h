// Writing an object file, whole or not at all.
#pragma once

#include "common/host/compiler/CLProj.h"

// A run of an object file's bytes, and what the user is told when it can't be written.
struct ObjectFilePiece {
  ByteSpan bytes;
  const char* failure = "could not write the object file";
};

// Writes a source's object file. A failure removes it and ends the run.
void CLObjectFile_Write(const FileRecord& file, type_code type,
                        std::initializer_list<ObjectFilePiece> pieces);

// Turns PEF and XCOFF files into PowerPC objects, in the form that those have in a file. An
// importer that fails has reported why, and returns nothing.
#pragma once

#include <optional>

#include "common/host/CLFileOps.h"
#include "common/support/ByteBuffer.h"

// An import container with what a PEF program or shared library exports. `headerFlags` may hold
// kObjWeak and kObjInitBefore.
std::optional<ByteBuffer> PEFImport_ReadContainer(const FileSpec& file, uint16_t headerFlags = 0);

struct XCOFFImportOptions {
  bool convertStabs = false;
  bool warnOfMissingSources = true;
};

// An import container for an XCOFF shared object; the code and data of any other XCOFF file.
std::optional<ByteBuffer> XCOFFImport_ReadLibrary(const FileSpec& file, XCOFFImportOptions options);

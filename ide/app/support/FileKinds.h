// The kinds of file that the IDE tells apart: by the extension of a name (the text after its last
// '.', compared case-sensitively), and by MIME type for the documents it opens. And the MIME type
// that each kind gives a file, by its name or by the target table.
#pragma once

#include <cstdint>

#include "platform/kernel/FourCC.h"

class QoEntry;
struct TargetRec;

enum ExtensionKind : int32_t {
  kKindUnknown = 0,
  kKindHeader = 1,
  kKindCSource = 2,
  kKindCppSource = 3,
  kKindPrecompileSource = 4,
  kKindDump = 5,
  kKindLibrary = 6,  // or an object
  kKindProject = 7,
  kKindExportList = 8,
  kKindXcoff = 9,
  kKindJavaSource = 10,
  kKindJavaClass = 11,
  kKindArchive = 12,
};

// Document kinds
constexpr uint32_t kDocumentText = FourCC("TEXT");  // every "text/" type
constexpr uint32_t kDocumentProject = FourCC("KKPr");

constexpr char kProjectMimeType[] = "application/x-kz-project";

ExtensionKind FileKindOfName(const char* name);
// kDocumentText, kDocumentProject or 0.
uint32_t MimeKindOfType(const char* mimeType);
// 0 also for a file without a type, or one that can't be read.
uint32_t MimeKindOfEntry(QoEntry* entry);

// Gives the file the MIME type of its name's kind: false, and the file untouched, for a kind that
// has none.
bool SetFileTypeFromName(QoEntry* entry, const char* name);
bool SetFileTypeFromEntryName(QoEntry* entry);
// The type of the first target row for the name's extension that names a whole MIME type, else
// that of the name. A name without an extension matches no row.
bool SetFileTypeFromTargets(QoEntry* entry, const TargetRec* rows, int32_t count);

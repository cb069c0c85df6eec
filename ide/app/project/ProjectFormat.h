// The blocks of a project file, shared by its reader, its writer and the upgrade of older formats.
//
//   'KIDE'                      everything
//     'DPrf'                    the settings block: the project's records, in this order
//       'PrEn' 'PrVr' 'DEdt' 'DFnt' 'SynS' 'Priv' 'BExt' 'DAcc' 'SPth'... 'PPth'... 'FSet' 'Trgg'
//       'GPrf'                  the add-ons' settings
//     'Sect'                    a group, followed by its file lines
//       'Fil1' | 'PreF' | 'Link' | 'IgFl' | 'PLnk'   a file line, by its class
//
// Integers are big-endian; tags are their four characters in reading order.
#pragma once

#include <cstdint>

#include "platform/kernel/FourCC.h"

namespace project_format {

// The version that this IDE writes; the reader takes 0 to 3.
constexpr int32_t kVersion = 3;
// What 'PrEn' holds; it is never used.
constexpr int32_t kEndMarker = -1;

constexpr uint32_t kSettingsTag = FourCC("DPrf");
constexpr uint32_t kGroupTag = FourCC("Sect");

// Inside 'DPrf'
constexpr uint32_t kEndMarkerTag = FourCC("PrEn");
constexpr uint32_t kVersionTag = FourCC("PrVr");
constexpr uint32_t kEditorTag = FourCC("DEdt");
constexpr uint32_t kFontTag = FourCC("DFnt");
constexpr uint32_t kSyntaxTag = FourCC("SynS");
constexpr uint32_t kPrivateTag = FourCC("Priv");
constexpr uint32_t kBuildExtrasTag = FourCC("BExt");
constexpr uint32_t kAccessPathsTag = FourCC("DAcc");
constexpr uint32_t kSystemPathTag = FourCC("SPth");
constexpr uint32_t kProjectPathTag = FourCC("PPth");
constexpr uint32_t kFileSetTag = FourCC("FSet");
constexpr uint32_t kTargetTag = FourCC("Trgg");
constexpr uint32_t kPlugInPrefsTag = FourCC("GPrf");

// Inside 'DPrf' of versions 0 and 1: the compiler and linker records of older projects.
constexpr uint32_t kProjectPrefsTag = FourCC("DPrj");
constexpr uint32_t kProcessorTag = FourCC("DPrc");
constexpr uint32_t kLanguageTag = FourCC("DLan");
constexpr uint32_t kWarningsTag = FourCC("WarN");
constexpr uint32_t kLinkerTag = FourCC("DLin");
constexpr uint32_t kPEFTag = FourCC("DPeF");
constexpr uint32_t kDisassemblerTag = FourCC("AsmD");

// The names that versions 0 to 2 give the file lines of a source, a precompiled and a library
// file; the lines' own names are with the lines (SourceFileLine.h).
constexpr uint32_t kOldSourceLineTag = FourCC("File");
constexpr uint32_t kOldPrecompileLineTag = FourCC("PCHF");
constexpr uint32_t kOldLibraryLineTag = FourCC("shlb");

}  // namespace project_format

// The messages between the project document, its window and the threads that work for it.
#pragma once

#include <cstdint>

#include "ide/app/commands/Commands.h"
#include "platform/kernel/FourCC.h"

// From the project document to its window.
constexpr uint32_t kStatusCaptionMessage = FourCC("SCap");  // string "Text"
constexpr uint32_t kProjectDirtyMessage = FourCC("Drty");
constexpr uint32_t kFilesLocatedMessage = FourCC("FAll");

// Commands that the window hands to the document.
constexpr uint32_t kShowInFileManagerCommand = 1455;
constexpr uint32_t kCollapseGroupMessage = FourCC("CMLa");
constexpr uint32_t kExpandGroupMessage = FourCC("CMRa");
constexpr uint32_t kFileDropMessage = FourCC("DATA");     // entry_refs "refs"
constexpr uint32_t kRowDragMessage = FourCC("Drgg");      // pointers "ProjLine", int32 "DragType"
constexpr uint32_t kRenameGroupMessage = FourCC("SNam");  // pointer "Section", string "Name"

// From the build side.
constexpr uint32_t kBuildFinishedMessage = FourCC("FLCt");
constexpr uint32_t kUpdateLineMessage = FourCC("UpLn");  // pointer "ProjLine"

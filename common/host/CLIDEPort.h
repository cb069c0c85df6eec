// The tool's side of its conversation with the IDE, over the ports in gTool. The records are in
// common/formats/IdeMessages.h. Each operation returns the first error of a kernel call, QO_ERROR
// for a reply that is not the one expected, or else the status in the reply.
#pragma once

#include "common/formats/IdeMessages.h"
#include "platform/kernel/Status.h"

// Asks the IDE for the file of an include.
status_t CLIDEPort_FindIncludeFile(std::string_view name, bool system, IdeIncludeReply& reply);
// Asks the IDE what it wants of a source file; `reply` is untouched unless that succeeds.
status_t CLIDEPort_GetSourceInfo(std::string_view name, IdeSourceInfoReply& reply);

// Sends an error or a warning; `position` may be null.
status_t CLIDEPort_SendText(const MessagePosition* position, std::string_view text, bool warning);
// Sends the outcome of one file.
status_t CLIDEPort_SendResult(const IdeMsgResult& result);
// Sends the end of the run.
status_t CLIDEPort_SendDone(bool succeeded);

// Lends the IDE a text, such as a listing, in an area of the tool's.
status_t CLIDEPort_SendAreaText(ByteSpan text);
// Stores browse data, after its length, in an area of the IDE's.
status_t CLIDEPort_SendObjectData(ByteSpan data);

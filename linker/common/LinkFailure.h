// How a link is abandoned: a LinkFailure is thrown, and the driver catches and reports it.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/Status.h"

// The codes of a failure that is not the operating system's.
inline constexpr status_t kLinkAborted = 1;  // its messages have been printed
inline constexpr status_t kLinkFailed = 2;   // its message says all

struct LinkFailure {
  status_t code = kLinkAborted;
  std::string message;
};

// What follows the tool's name in the header of a message. A dumper replaces it.
extern const char* gLinkReporter;

// Abandons the link after errors that have been printed.
[[noreturn]] void LinkMsg_Abort();

// Abandons the link, without a message of its own, when the user has interrupted it.
void LinkMsg_CheckUserBreak();

// Prints the message, with the text of the code if that is an OS error.
void LinkMsg_ReportFailure(const LinkFailure& failure);

// Print a text under the tool's header, or send it to the IDE.
void LinkMsg_PrintError(std::string_view text);
void LinkMsg_PrintWarning(std::string_view text);

// Makes pools and buffers that run out of memory throw std::bad_alloc, as containers do.
void LinkMem_ThrowWhenExhausted();

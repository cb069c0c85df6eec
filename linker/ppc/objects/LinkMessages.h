// The numbered messages of a PowerPC link, and the points at which a failure is caught.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <variant>

#include "common/formats/PowerObject.h"
#include "common/host/CLMessages.h"
#include "common/host/FileSpec.h"
#include "common/support/ByteBuffer.h"
#include "common/support/ByteReader.h"
#include "linker/common/LinkFailure.h"

enum class LinkMessage : uint8_t {
#define LINK_MESSAGE(number, name, text) name = number,
#include "linker/ppc/objects/LinkMessages.def"
#undef LINK_MESSAGE
};

using LinkMessageArgument = std::variant<std::string_view, int64_t>;

// The text of a message with its arguments put in.
std::string LinkMsg_FormatArgs(LinkMessage message,
                               std::initializer_list<LinkMessageArgument> arguments);

std::string LinkMsg_Format(LinkMessage message, const auto&... arguments) {
  return LinkMsg_FormatArgs(message, {LinkMessageArgument(arguments)...});
}

// A symbol's name in C++ notation, cut to 255 characters.
std::string LinkMsg_Demangle(std::string_view name);

// What is shown after the name of a symbol of this class, such as " (code)".
std::string_view LinkMsg_ClassSuffix(MappingClass mappingClass);

// Prints a message if progress is shown.
void LinkMsg_Progress(LinkMessage message, const auto&... arguments) {
  CLMessages_Progress("%s\n", LinkMsg_Format(message, arguments...).c_str());
}

// Print a message; the work goes on.
void LinkMsg_Error(LinkMessage message, const auto&... arguments) {
  LinkMsg_PrintError(LinkMsg_Format(message, arguments...));
}
void LinkMsg_Warning(LinkMessage message, const auto&... arguments) {
  LinkMsg_PrintWarning(LinkMsg_Format(message, arguments...));
}

// Abandons the work. `code` is kLinkFailed or the error of the operating system.
[[noreturn]] void LinkMsg_Fatal(LinkMessage message, status_t code, const auto&... arguments) {
  throw LinkFailure{code, LinkMsg_Format(message, arguments...)};
}

// Does the work, and returns whether it succeeded. A failure is reported: exhausted memory as
// `osError` and malformed input as `invalid`, both with the file's path.
bool LinkMsg_Try(const FileSpec& file, LinkMessage osError, LinkMessage invalid,
                 const std::function<void()>& work);

// Reads a file and converts it, in the same way.
std::optional<ByteBuffer> LinkMsg_Import(const FileSpec& file, LinkMessage osError,
                                         LinkMessage invalid,
                                         const std::function<ByteBuffer(ByteReader)>& convert);

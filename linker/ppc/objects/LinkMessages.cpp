/*
 * Turns numbered messages into text and runs work under handlers that report its failures. The
 * texts come from LinkMessages.def, whose entries also give the enum its values. LinkMsg_Import
 * reads and converts a file inside LinkMsg_Try, so that a fatal error thrown there ends as a
 * report and an empty result.
 */
#include "linker/ppc/objects/LinkMessages.h"

#include <new>

#include "common/host/CLFileOps.h"
#include "common/support/CDemangle.h"

namespace {

constexpr size_t kLongestMessage = 511;
constexpr size_t kLongestSymbolName = 255;

// Indexed by message number less one, so the entries must be numbered from 1, in order and without
// gaps.
constexpr std::string_view kTexts[] = {
#define LINK_MESSAGE(number, name, text) text,
#include "linker/ppc/objects/LinkMessages.def"
#undef LINK_MESSAGE
};

// The directive must match the type of the argument: std::get throws on a mismatch, and
// LinkMsg_Try doesn't catch that exception. Directives other than 'n' and 's' put the text in
// unchanged.
std::string Spell(char directive, const LinkMessageArgument& argument) {
  if (directive == 'n') return std::to_string(std::get<int64_t>(argument));
  const auto text = std::get<std::string_view>(argument);
  return directive == 's' ? LinkMsg_Demangle(text) : std::string(text);
}

}  // namespace

std::string LinkMsg_Demangle(std::string_view name) {
  char text[kLongestSymbolName + 1];
  CDemangle_Name(name, text, sizeof text);
  return text;
}

std::string LinkMsg_FormatArgs(LinkMessage message,
                               std::initializer_list<LinkMessageArgument> arguments) {
  const std::string_view format = kTexts[static_cast<size_t>(message) - 1];
  const LinkMessageArgument* next = arguments.begin();
  std::string text;
  for (size_t i = 0; i < format.size(); ++i) {
    // Once the arguments are used up, a '%' is copied as it stands.
    if (format[i] == '%' && next != arguments.end()) {
      text += Spell(format[++i], *next++);
    } else {
      text += format[i];
    }
  }
  return text.substr(0, kLongestMessage);
}

std::string_view LinkMsg_ClassSuffix(MappingClass mappingClass) {
  using enum MappingClass;
  switch (mappingClass) {
    case PR: return " (code)";
    case RO: return " (readonly data)";
    case TC: return " (TOC pointer)";
    case RW:
    case BS:
    case UC:
    case TD: return " (data)";
    case GL: return " (glue)";
    case DS: return " (descriptor)";
    case TI: return "(exception index)";
    case TB: return "(exception table)";
    case TC0: return " (TOC anchor)";
    default: return "";
  }
}

// Exceptions other than these three pass through to the caller.
bool LinkMsg_Try(const FileSpec& file, LinkMessage osError, LinkMessage invalid,
                 const std::function<void()>& work) {
  LinkMem_ThrowWhenExhausted();
  try {
    work();
    return true;
  } catch (const LinkFailure& failure) {
    LinkMsg_ReportFailure(failure);
  } catch (const MalformedInput&) {
    LinkMsg_Error(invalid, file.Path());
  } catch (const std::bad_alloc&) {
    LinkMsg_ReportFailure({QO_NO_MEMORY, LinkMsg_Format(osError, file.Path())});
  }
  return false;
}

std::optional<ByteBuffer> LinkMsg_Import(const FileSpec& file, LinkMessage osError,
                                         LinkMessage invalid,
                                         const std::function<ByteBuffer(ByteReader)>& convert) {
  std::optional<ByteBuffer> object;
  LinkMsg_Try(file, osError, invalid, [&] {
    OwnedHandle contents;
    if (const status_t error = CLFileOps_ReadWholeFile(file, contents)) {
      LinkMsg_Fatal(osError, error, file.Path());
    }
    // Assigned only after convert returns, so a throw leaves the result empty. The reader given to
    // convert views contents, which lasts only as long as this call.
    object = convert({contents->Bytes(), Endian::Big});
  });
  return object;
}

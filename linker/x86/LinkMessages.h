// The errors of a link; it has no warnings. After an error the link goes on where it can, to find
// more, but leaves no image.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

enum class LinkError {
  OutOfMemory = 1,
  CantOpenFile,
  ReadError,
  InvalidObject,
  InvalidLibrary,
  CantCreateOutput,
  CantWriteOutput,
  MultipleDefinition,
  UndefinedSymbol,
  InvalidRelocationType,
  InvalidLibraryMember,
  BadRelocationSymbol,
  NoEntryPoint,
  InvalidSubsystem,
  DuplicateComdat,
  ComdatSizesDiffer,
  MemoryUsed,
  SecondResourceFile,
  Interrupted,
  Internal,
};

// One text for each '%' directive of a message.
using MessageArguments = std::initializer_list<std::string_view>;

// Report an error in one line, or with a second one.
void LinkX86_Error(LinkError error, MessageArguments arguments = {});
void LinkX86_ErrorWithDetail(LinkError error, std::string_view detail, MessageArguments arguments);

// Reports an error about a name that two files define.
void LinkX86_ReportClash(LinkError error, std::string_view name, std::string_view firstFile,
                         std::string_view secondFile);

// Reports an error and abandons the link.
[[noreturn]] void LinkX86_Fatal(LinkError error, MessageArguments arguments = {});

// Whether an error has been reported.
bool LinkX86_HasErrors();

// Abandons the link, as after an error but without a message, when the user has interrupted it.
void LinkX86_CheckUserBreak();

// A symbol's name as messages show it.
std::string LinkX86_DisplayName(std::string_view name);

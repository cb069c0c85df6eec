// The two kinds of directive: "-keyword:value" in an object, and "/KEYWORD:value" in a command
// file. Text between directives, and keywords that the linker doesn't know, are passed over.
#pragma once

#include "linker/x86/LinkState.h"

// Takes the contents of a ".drectve" section.
void LinkX86_ParseDirectives(LinkState& link, std::string_view text);

// Takes the text of the file that -commandfile names.
void LinkX86_ParseCommandFile(LinkState& link, std::string_view text);

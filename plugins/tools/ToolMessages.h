// The messages of a tool run through the shell: blocks of "###" lines, which become the records
// that the IDE's message window shows.
#pragma once

#include <string>
#include <vector>

#include "ide/addons/ToolMessage.h"

// One record, made with new, for each message of the output, in order.
std::vector<ToolMessage*> ToolMessages_Parse(const std::string& output);

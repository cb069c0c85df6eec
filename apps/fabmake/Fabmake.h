// The work of fabmake: it asks the running IDE for the open project's name, files and each
// source's dependencies, sorts the files into sources, libraries and resource files, and writes
// "makefile" in the working folder. The old makefile stays until the new one is written whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QoMessenger;

// Shows one line of progress; the last one shown says how the run ended.
using ShowProgress = std::function<void(const std::string& text)>;

// The makefile of the project open in the IDE, written into `folder` (which ends with '/').
// False when the old makefile stays.
bool Fabmake_Run(const QoMessenger& ide, const std::string& folder, const ShowProgress& show);

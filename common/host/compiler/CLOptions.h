// A compiler's command line. A bad one ends the run.
#pragma once

#include "common/host/compiler/CLProj.h"
#include "common/host/compiler/OptionTable.h"

// Turns the arguments into gSettings and gProject.
void CLOptions_ParseCommandLine(int argc, char** argv);

// Applies the option at the cursor, and leaves the cursor on its last parameter.
void CLOptions_ParseOption(ArgumentCursor& arguments);

// The handlers of -opt, -w and -sym, and of the text attached to -O and -w.
void CLOptions_ParseOptKeywords(const OptionUse& use);
void CLOptions_ParseWarnKeywords(const OptionUse& use);
void CLOptions_ParseSymKeywords(const OptionUse& use);
void CLOptions_ParseOptLevel(const OptionUse& use);
void CLOptions_ParseWarnLevel(const OptionUse& use);

// Adds an argument for the linker.
void CLOptions_AddLinkerArg(std::string_view argument);
// Adds a line to the text that is compiled ahead of every source.
void CLOptions_AppendPrefixText(std::string_view line);
// Adds a directory, or a list of them separated by ';'.
void CLOptions_AddIncludePaths(CLAccessPaths& paths, std::string_view text);

// Decides where a source's object goes: into the working directory, or by the value of its -o.
void CLOptions_MakeObjectFileSpec(FileRecord& file, std::optional<std::string_view> output,
                                  bool outputIsShared);

// Prints the banner, once, when verbose.
void CLMain_PrintVersion();
void CLMain_PrintHelp();

// The compilers' "-make" run, which lists what a source includes as a make rule on standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The prerequisites of the first rule in a compiler's "-make" output, less the source itself, as
// plain paths: "\ " and "\#" lose their backslash and "$$" is "$". False when the text holds no
// rule.
bool MakeRules_Prerequisites(std::string_view text, std::vector<std::string>* prerequisites);

// Runs the tool with the arguments, standard input and error going nowhere, and returns what it
// wrote to standard output; false when it can't start or doesn't end with status 0.
bool MakeRules_Run(const std::string& tool, const std::vector<std::string>& arguments,
                   std::string* output);

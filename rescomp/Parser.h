// The grammar of the resource description language.
#pragma once

#include "rescomp/Items.h"

// Parses the source on the include stack: its resources in order, or nothing after a syntax error.
std::optional<std::vector<Resource>> yyparse();

// Which variable lives in each virtual register.
#pragma once

#include <vector>

#include "compiler/ppc/pcode/PCode.h"

struct RegisterOwner {
  ObjectRecord* object = nullptr;  // a parameter, a local or a TOC entry
  Reg* field = nullptr;            // of its VarInfo, that names the register
};

// For each register of the class, by its number.
std::vector<RegisterOwner> RegisterOwners_Collect(PCodeArgKind kind);

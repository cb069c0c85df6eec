// The symbols of one module, from the ".debug$S" sections of its object.
#pragma once

#include "linker/x86/codeview/CVSymbolTable.h"
#include "linker/x86/codeview/CVTypes.h"

// What the modules' symbols add to.
struct CVGlobalTables {
  CVTypeTable types;
  CVSymbolTable globals;
  CVSymbolTable statics;
};

// Writes the records relocated, aligned, with global type indexes and with their scopes linked.
void CVWrite_ModuleSymbols(ByteWriter& out, const LinkState& link, const ObjFile& object,
                           uint16_t module, CVGlobalTables& tables);

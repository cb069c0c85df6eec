// Removal of virtual methods that no call can reach. An object compiled for it describes its
// classes, and says of each function which methods of which class it calls.
#pragma once

#include "linker/ppc/LinkState.h"

// Records a class of the object being read.
void LinkPPC_ReadClassDef(LinkState& link, const ObjectFile& file, const ClassDefinition& record);

// Whether there are classes, and all are described well enough.
bool LinkPPC_NeedsClassOptimization(LinkState& link);

// Whether the symbol is a method table whose references are followed only as they are needed.
bool LinkPPC_IsOptimizedTable(const LinkState& link, const LinkObject& symbol);

// Notes that live code calls these methods.
void LinkPPC_UseMethods(LinkState& link, const MethodReference& use);

// Marks what the called methods are in each live class.
void LinkPPC_MarkUsedMethods(LinkState& link);

// Takes the references to all other methods out of the tables.
void LinkPPC_StripMethods(LinkState& link);

// Fills in "__classinfo__", the list of method tables, if it is used.
void LinkPPC_BuildClassInfo(LinkState& link);

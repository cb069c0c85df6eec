// Inverts what the variables' records say about their registers.

#include "compiler/ppc/optimizer/RegisterOwners.h"

#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/optimizer/UseDefChains.h"

// Walks the function's arguments, locals and used TOC entries and enters the virtual registers of
// each in a vector indexed by register number. Registers of the other class and numbers below
// kPhysicalRegCount, such as the 0 of an unset field, are skipped. A register that no variable
// names keeps null pointers.
std::vector<RegisterOwner> RegisterOwners_Collect(PCodeArgKind kind) {
  std::vector<RegisterOwner> owners(FileOf(kind).nextVirtual);
  auto add = [&](ObjectRecord* object) {
    VarInfo* info = object->varInfo;
    if ((info->regClass == kFprClass) != (kind == ArgFpr)) return;
    for (Reg* field : {&info->reg, &info->regHi}) {
      if (*field >= kPhysicalRegCount) owners[*field] = {object, field};
    }
  };
  for (VariableList* list : {gBody.arguments, gBody.locals}) {
    for (; list; list = list->next) add(list->object);
  }
  for (ObjectRecord* entry : TOC_UsedEntries()) add(entry);
  return owners;
}

// The effects of instructions that depend on the front end's objects and types.

#include "compiler/ppc/passes/Effects.h"

#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/selection/Operands.h"

bool UseDefChains_MayAlias(const ObjectRecord* object) {
  // A TOC entry is never aliased and any other non-local object always may be; varInfo is read for
  // locals alone.
  if (object->dataKind != DataKind::Local) return object->dataKind != DataKind::TocEntry;
  return object->varInfo->addressTaken || !FitsRegisters(object->type);
}

RegMask Effects_ResultRegisters(const ObjectRecord* function, PCodeArgKind kind) {
  const Operand result = Operands_ResultRegisters(function->Function()->returnType);
  // Zero also stands for a result in the other class, so Peephole_Function asks once per class.
  if (!result.reg || (result.kind == OpFpr) != (kind == ArgFpr)) return 0;
  return MaskOf(result.reg) | (result.regHi ? MaskOf(result.regHi) : 0);
}

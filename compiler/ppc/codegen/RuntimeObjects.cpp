// The function objects of the run-time routines. A precompiled header replaces the name table, so
// they can be given their names again.

#include "compiler/ppc/codegen/RuntimeObjects.h"

#include <array>
#include <string>

#include "common/support/NameTable.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/selection/Intrinsics.h"

namespace {

// In the order of RuntimeRoutine.
constexpr std::string_view kRoutineNames[] = {
    "__ptr_glue",    "__cvt_fp2unsigned", "__PROFILE_ENTRY", "__PROFILE_EXIT",
    "__div2i",       "__div2u",           "__mod2i",         "__mod2u",
    "__shr2i",       "__shr2u",           "__shl2i",         "__cvt_ull_dbl",
    "__cvt_sll_dbl", "__cvt_ull_flt",     "__cvt_sll_flt",   "__cvt_dbl_usll",
};

std::array<ObjectRecord*, std::size(kRoutineNames)> routines;

void SetName(ObjectRecord* function, std::string_view name) {
  function->name = NameTable_Intern(name);
  function->linkName = NameTable_Intern("." + std::string(name));
}

}  // namespace

ObjectRecord* RuntimeObjects_Get(RuntimeRoutine routine) {
  return routines[static_cast<size_t>(routine)];
}

ObjectRecord* RuntimeObjects_NewFunction(std::string_view name) {
  ObjectRecord* function = CParser_NewGlobalFunctionObject();
  function->type = &TypeVoidFunc;
  SetName(function, name);
  return function;
}

void BackEnd_InitRuntimeObjects() {
  for (size_t i = 0; i < routines.size(); ++i)
    routines[i] = RuntimeObjects_NewFunction(kRoutineNames[i]);
  TOC_Init();
  Intrinsics_Declare();
}

bool BackEnd_NameRuntimeObjects(bool fromPrecompiledHeader) {
  for (size_t i = 0; i < routines.size(); ++i) SetName(routines[i], kRoutineNames[i]);
  return Intrinsics_Rebind(fromPrecompiledHeader);
}

bool BackEnd_IsIntrinsic(const ObjectRecord* function) { return Intrinsics_IsIntrinsic(function); }

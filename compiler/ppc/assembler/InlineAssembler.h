// What the parts of the inline assembler share: the function that is being assembled, and the
// readers of its operands. Each reader starts at the current token and stops on the one after.
#pragma once

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/preprocessor/Tokens.h"
#include "compiler/ppc/assembler/AsmTables.h"
#include "compiler/ppc/object/ObjGen.h"

struct ObjectBase;

enum class Prediction : uint8_t { None, Taken, NotTaken };

struct AsmInstr {
  uint32_t word = 0;
  Prediction prediction = Prediction::None;
  RelocationKind relocation = RelocationKind::None;  // of the label too, should that be a function
  NameEntry* label = nullptr;                        // a branch target that is still to be resolved
  ObjectRecord* object = nullptr;                    // the target of the relocation
};

// Thrown after an error has been reported, to go on with the next statement.
struct AsmStatementAbandoned {};

// Reports an error and abandons the statement.
[[noreturn]] void InlineAssembler_Fail(ErrorCode code, ErrorArguments arguments = {});
// The same, but an error at the end of the statement says that instead.
[[noreturn]] void InlineAssembler_SyntaxError(ErrorCode code);
// Moves past the current token if it is this one.
bool InlineAssembler_Accept(TokenCode token);
// Moves past a token that must be there.
void InlineAssembler_Expect(TokenCode token, ErrorCode otherwise);

// The register that the current token names, a variable's first, or null.
const AsmRegisterName* InlineAssembler_FindRegisterName();
// What a name means in the function's scopes, or null.
ObjectBase* InlineAssembler_LookupIdentifier(NameEntry* name);

// Reads a constant expression; for a bit number, the names of fields and bits are constants too.
int32_t InlineAssembler_EvalExpression(bool isBitNumber = false);
// Reads one whose value must lie between two bounds.
int32_t InlineAssembler_EvalInRange(int32_t min, int32_t max, bool isBitNumber = false);
// Reads any `.member` and `[index]` that follow a name of the type, and returns their offset.
int32_t InlineAssembler_MemberOffsets(TypeRecord* type);
// Reads a member's name and what follows it likewise.
int32_t InlineAssembler_TypeMemberOffset(TypeRecord* type);

// Reads an instruction's operands into it.
void InlineAssembler_EncodeOperands(const AsmOpcode& opcode, AsmInstr& instr);
// Puts a displacement that fits into a conditional branch, with the prediction that it asks for.
void InlineAssembler_SetShortDisplacement(AsmInstr& instr, int32_t displacement);

// Expression trees, as the parser builds them and the optimizer and code generators read them.
//
// Every builder keeps these conventions:
//  - An lvalue is an EINDIRECT over an address; a variable is EINDIRECT over its EOBJREF.
//  - A bit-field lvalue is EINDIRECT (base type) over EBITFIELD (bit-field type) over the address
//    of its storage unit.
//  - A value of reference type is dereferenced at once.
//  - A call that returns through a hidden pointer is EINDIRECT over the call, whose first argument
//    is the address of the result.
//  - Integer constants are already reduced to their type. A pointer constant is ETYPCON over a
//    4-byte EINTCONST, and a floating constant is a double whatever its type.
//  - Builders change nodes in place, so a node that is used twice is copied first.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/CInt64.h"

struct ClassPath;
struct CodeLabel;
struct ExprNode;
struct FunctionType;
struct ObjectList;
struct ObjectRecord;
struct StoredAsm;
struct TypeRecord;
struct X86Instr;

// The enumerators are spelled as the dumps print them, and their order is relied on.
enum class ExprKind : uint8_t {
  // Unary.
  EPOSTINC,
  EPOSTDEC,
  EPREINC,
  EPREDEC,
  EINDIRECT,
  EMONMIN,
  EBINNOT,
  ELOGNOT,
  EFORCELOAD,
  // Binary.
  EMUL,
  EMULV,
  EDIV,
  EMODULO,
  EADDV,
  ESUBV,
  EADD,  // With a pointer type, the right operand is a byte offset.
  ESUB,
  ESHL,
  ESHR,
  ELESS,
  EGREATER,
  ELESSEQU,
  EGREATEREQU,
  EEQU,
  ENOTEQU,
  EAND,
  EXOR,
  EOR,
  ELAND,
  ELOR,
  EASS,
  EMULASS,
  EDIVASS,
  EMODASS,
  EADDASS,
  ESUBASS,
  ESHLASS,
  ESHRASS,
  EANDASS,
  EXORASS,
  EORASS,
  ECOMMA,
  EPMODULO,
  EROTL,
  EROTR,
  EBCLR,
  EBTST,
  EBSET,
  // Unary again.
  ETYPCON,
  EBITFIELD,
  // Each of the others has operands of its own.
  EINTCONST,
  EFLOATCONST,
  ESTRINGCONST,
  ECOND,
  EFUNCCALL,
  EFUNCCALLP,
  EOBJREF,
  EMFPOINTER,  // Binary: an object and a pointer to member function, waiting for the call.
  ENULLCHECK,  // Binary: `right` if `left` is not null, else null.
  EPRECOMP,    // The `left` of the enclosing ENULLCHECK with the same id.
  ETEMP,
  EARGOBJ,
  ELOCOBJ,
  ELABEL,
  ESETCONST,
  ENEWEXCEPTION,
  ENEWEXCEPTIONARRAY,
  EOBJLIST,
  EMEMBER,
  EINSTRUCTION,
  EDEFINE,
  EREUSE,
  EASSBLK,
};

// The names are unique, so they are usable without the prefix.
using enum ExprKind;

constexpr int kExprKindCount = static_cast<int>(EASSBLK) + 1;

// ExprNode::flags. Const and volatile describe what an lvalue designates or an address points at,
// and have the values of the qualifier bits.
constexpr uint8_t kExprConst = 0x01;
constexpr uint8_t kExprVolatile = 0x02;
constexpr uint8_t kExprCVMask = kExprConst | kExprVolatile;
constexpr uint8_t kExprCheckEnvironment = 0x10;  // On a callee: a checked SOM method call.
constexpr uint8_t kExprSwapped = 0x20;           // The right operand is evaluated first.
constexpr uint8_t kExprDirectCall = 0x80;        // On a callee's EOBJREF: no virtual dispatch.
constexpr uint8_t kExprHiddenResult = 0x80;      // On a call, set by a code generator.

// ExprNode::cost.
constexpr uint8_t kCallCost = 4;
constexpr uint8_t kMaxCost = 200;

// The arguments of a call.
struct ExprList {
  ExprList* next;
  ExprNode* expr;
};

struct ExprNode {
  struct String {
    int32_t length;  // In bytes, with the terminator.
    bool isPascal;
    const char* bytes;
  };
  struct Conditional {
    ExprNode* condition;
    ExprNode* whenTrue;
    ExprNode* whenFalse;
  };
  struct Call {
    ExprNode* callee;
    ExprList* arguments;
    FunctionType* functionType;
  };
  // The address of a temporary that has no object yet.
  struct Temp {
    TypeRecord* type;
    int32_t id;  // Nodes with the same non-zero id mean the same temporary.
    bool needsDestruction;
  };
  // The local that holds the memory of a guarded new-expression, and what gives it back. Few
  // expressions have one, so the node points at it and stays small.
  struct NewExceptionObjects {
    ObjectRecord* pointer;
    ObjectRecord* deleteFunction;
  };
  // A new-expression that gives the memory back when the construction throws.
  struct NewException {
    ExprNode* allocation;  // Assigns the memory to `objects->pointer`.
    ExprNode* construction;
    const NewExceptionObjects* objects;
  };
  // A member that has been named, but neither called nor converted yet. Its yes-or-no facts are
  // the node's `member...` bits.
  struct Member {
    ClassPath* path;
    ExprNode* object;        // Null when the member was named without one.
    ObjectList* candidates;  // Exactly one unless `memberIsList`.
  };

  ExprKind kind;
  uint8_t cost;  // An estimate of the registers needed.
  uint8_t flags;
  // The front end leaves these three, and `position`, to the optimizer and the code generators.
  bool valueDiscarded : 1;
  bool containsCall : 1;
  bool hasSideEffects : 1;
  // EMEMBER, which never reaches them.
  bool memberIsList : 1;
  bool memberIsQualified : 1;
  bool memberAddressTaken : 1;
  bool memberIsAmbiguous : 1;
  int32_t position;

  TypeRecord* type;
  union {
    ExprNode* operand;  // Unary kinds; the same slot as `left`.
    struct {            // Binary kinds.
      ExprNode* left;
      ExprNode* right;
      int32_t precompId;  // ENULLCHECK and EPRECOMP.
    };
    CInt64 intValue;    // EINTCONST
    double floatValue;  // EFLOATCONST
    // EINTCONST and EFLOATCONST: the read of the const object whose value this is, to which a
    // reference to const binds; null for a value of its own.
    struct {
      uint64_t valueSlot;  // Where the value lies.
      ExprNode* readFrom;
    };
    String string;              // ESTRINGCONST
    Conditional cond;           // ECOND
    Call call;                  // EFUNCCALL, EFUNCCALLP
    ObjectRecord* object;       // EOBJREF
    Temp temp;                  // ETEMP
    int32_t index;              // EARGOBJ, ELOCOBJ, and ELABEL in a stored inline body
    CodeLabel* label;           // ELABEL
    NewException newException;  // ENEWEXCEPTION, ENEWEXCEPTIONARRAY
    ObjectList* candidates;     // EOBJLIST
    Member member;              // EMEMBER
    X86Instr* instruction;      // EINSTRUCTION
    StoredAsm* storedAsm;       // EINSTRUCTION in a stored inline body
  };
};

constexpr bool IsKindBetween(ExprKind kind, ExprKind first, ExprKind last) {
  return kind >= first && kind <= last;
}

// The kinds that have `operand` alone.
constexpr bool IsUnaryKind(ExprKind kind) {
  return kind <= EFORCELOAD || kind == ETYPCON || kind == EBITFIELD;
}

// The kinds that have `left` and `right`.
constexpr bool IsBinaryKind(ExprKind kind) {
  return IsKindBetween(kind, EMUL, EBSET) || kind == EMFPOINTER || kind == ENULLCHECK;
}

constexpr bool IsIncDecKind(ExprKind kind) { return kind <= EPREDEC; }
constexpr bool IsComparisonKind(ExprKind kind) { return IsKindBetween(kind, ELESS, ENOTEQU); }
constexpr bool IsAssignmentKind(ExprKind kind) { return IsKindBetween(kind, EASS, EORASS); }
constexpr bool IsCompoundAssignmentKind(ExprKind kind) {
  return IsKindBetween(kind, EMULASS, EORASS);
}
constexpr bool IsCallKind(ExprKind kind) { return kind == EFUNCCALL || kind == EFUNCCALLP; }

// Whether a node of the kind moves control within its tree, as `&&`, `||`, `?:`, a comma and a null
// check do. For this question so does every kind that is neither a leaf, nor an operator that
// evaluates all of its operands, nor a call. The optimizer moves such control out of the tree.
constexpr bool IsControlFlowKind(ExprKind kind) {
  const bool isLeaf =
      IsKindBetween(kind, EINTCONST, ESTRINGCONST) || kind == EOBJREF || kind == EINSTRUCTION;
  const bool evaluatesAll =
      IsUnaryKind(kind) || IsCallKind(kind) ||
      (IsKindBetween(kind, EMUL, EBSET) && kind != ELAND && kind != ELOR && kind != ECOMMA);
  return !isLeaf && !evaluatesAll;
}

// The kinds whose value is always 0 or 1.
constexpr bool IsLogicalKind(ExprKind kind) {
  return IsComparisonKind(kind) || kind == ELOGNOT || kind == ELAND || kind == ELOR;
}

// The binary operation that a compound assignment performs: EADD for EADDASS.
constexpr ExprKind OperationOfAssignment(ExprKind kind) {
  constexpr ExprKind kOperations[] = {EMUL, EDIV, EMODULO, EADD, ESUB, ESHL, ESHR, EAND, EXOR, EOR};
  return kOperations[static_cast<int>(kind) - static_cast<int>(EMULASS)];
}

// The kind's name in dumps.
const char* ExprKindName(ExprKind kind);

// Whether the node is a named object, read or used as an lvalue.
inline bool IsObjectValue(const ExprNode* node) {
  return node->kind == EINDIRECT && node->operand->kind == EOBJREF;
}

inline bool IsBitfieldValue(const ExprNode* node) {
  return node->kind == EINDIRECT && node->operand->kind == EBITFIELD;
}

// Whether this operand of the node is evaluated only after the first, and perhaps not at all.
inline bool IsSequenced(const ExprNode* node, const ExprNode* operand) {
  if (node->kind == ECOND) return operand != node->cond.condition;
  const bool ordersOperands = node->kind == ELAND || node->kind == ELOR || node->kind == ECOMMA ||
                              node->kind == ENULLCHECK || node->kind == EMFPOINTER;
  return ordersOperands && operand == node->right;
}

// Calls `visit(ExprNode*&)` for each direct operand; for a call, the arguments come first.
template <typename Visitor>
void ForEachOperand(ExprNode* node, Visitor&& visit) {
  if (IsUnaryKind(node->kind)) {
    visit(node->operand);
  } else if (IsBinaryKind(node->kind)) {
    visit(node->left);
    visit(node->right);
  } else if (node->kind == ECOND) {
    visit(node->cond.condition);
    visit(node->cond.whenTrue);
    visit(node->cond.whenFalse);
  } else if (IsCallKind(node->kind)) {
    for (ExprList* argument = node->call.arguments; argument; argument = argument->next)
      visit(argument->expr);
    visit(node->call.callee);
  } else if (node->kind == ENEWEXCEPTION || node->kind == ENEWEXCEPTIONARRAY) {
    visit(node->newException.allocation);
    visit(node->newException.construction);
  }
}

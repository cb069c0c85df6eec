// The statement parser. Each statement is appended to the current function as it is read, with
// all control flow already lowered to labels and jumps.
#include <optional>
#include <unordered_set>

#include "common/support/MemPool.h"
#include "common/support/PoolVector.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFuncInternal.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/TargetTraits.h"

// Parses statements by recursive descent and appends each one to the function's list as labels,
// jumps and expressions. CFunc_ParseStatement reads any labels and then picks a parser by the
// current token; bodies come back through CFunc_ParseCompoundStatement, which gives each a scope.
// The StatementContext passed down holds the targets of `break` and `continue`, the open switch
// and the return type, and a loop or switch changes its own copy, so the outer targets return by
// themselves. A parser starts with its keyword as the current token and normally ends on the first
// token after the statement.
struct SwitchBuilder {
  SwitchInfo* info;
  // The values of the cases so far, which tell a duplicate. They live in the function's pool, as
  // its statements do, rather than in a block of the heap for each.
  std::unordered_set<uint64_t, std::hash<uint64_t>, std::equal_to<uint64_t>,
                     PoolAllocator<uint64_t, functionPool>>
      values;
};

namespace {

// The scope of what a statement declares in its parentheses; opened only if it declares anything.
using HeadScope = std::optional<BlockScope>;

// Ends a statement at its `;` and makes the next token current. If the `;` is missing, the error
// is reported and none of the resets below happen.
void EndStatement() {
  if (gToken.code != ';') return CError_ErrorSkip(ErrorCode::SemicolonExpected);
  CPrep_ResetTokenBuffer();
  CPrep_NextToken();
  CError_ResetErrorLine();
}

// Reads the first token of a controlled statement; a `;` on the same line is suspect.
void ReadBodyToken() {
  // Cleared before the token is read, so that it tells whether a line end came between. `if (a);`
  // gets the warning, but a `;` on a line of its own does not.
  gTokenizerMode.lineEndSeen = false;
  if (CPrep_NextToken() == ';' && gOptions.warn_possunwant && !gTokenizerMode.lineEndSeen)
    CError_Warning(ErrorCode::UnwantedSemicolon);
}

void OpenHead() {
  CPrep_NextToken();
  CFunc_SkipToken('(', ErrorCode::LeftParenExpected);
}

// Leaves the first token of the body current. It must come after all of the head is parsed, and
// suits only heads that a controlled statement follows.
void CloseHead() {
  if (gToken.code == ')')
    ReadBodyToken();
  else
    CError_ErrorSkip(ErrorCode::RightParenExpected);
}

ExprNode* ParseDiscardedExpression() {
  ExprNode* e = CExpr_ParseExpressionValue();
  CExpr_WarnUnwantedCompare(e);
  return e;
}

// ---- Conditions ----

ExprNode* CFunc_CheckConditionType(ExprNode* e) {
  if (IsIntegral(e->type) || IsFloating(e->type) || IsPointer(e->type)) return e;
  CError_Error(ErrorCode::IllegalOperand);
  return CExpr_NewErrorNode();
}

ExprNode* ConvertToTest(ExprNode* e) {
  return CFunc_CheckConditionType(CExpr2_ConvertCondition(e, false, true));
}

// Declarations in conditions are taken only in C++, and not under `ARM_conform`.
bool AtConditionDeclaration() {
  return gOptions.cplusplus && !gOptions.ARM_conform &&
         CParser_IsDeclarationStart(true, false, false, true);
}

// Appends the initialization, and yields the declared object.
ExprNode* ParseConditionDeclaration(HeadScope& scope) {
  // A `for` may have opened the scope for its first clause already, and the condition then shares
  // it. The caller owns the scope, so the object lives on through the body.
  if (!scope) scope.emplace();
  // Null means that the declaration gave no object an initial value, so there is nothing to test.
  if (ObjectRecord* object = CFunc_ParseLocalDeclaration(DeclarationPlace::Condition))
    return CExpr_DereferenceReference(CExpr_MakeObjectValue(object));
  CError_Error(ErrorCode::ExpressionSyntaxError);
  return CExpr_NewErrorNode();
}

ExprNode* ParseTestExpression() {
  ExprNode* e = CExpr_ParseExpressionValue();
  CExpr_WarnUnwantedAssignment(e);
  return ConvertToTest(e);
}

// ---- Selection ----

// if ( condition ) statement [ else statement ]
void ParseIf(const StatementContext& context) {
  // Declared before all else so that it closes last: an object of the condition is visible in both
  // branches.
  HeadScope scope;
  OpenHead();
  ExprNode* condition = AtConditionDeclaration() ? ConvertToTest(ParseConditionDeclaration(scope))
                                                 : ParseTestExpression();
  CodeLabel* skip = CFunc_NewLabel();
  // Appended before the body is parsed, since statements stand in the order in which they are
  // appended. The jump is taken when the condition is false.
  CFunc_EmitConditionalJump(false, condition, skip);
  CloseHead();
  CFunc_ParseCompoundStatement(context);
  if (gToken.code == Token::Else) {
    ReadBodyToken();
    CodeLabel* end = CFunc_NewLabel();
    CFunc_AppendJump(StatementKind::Goto, end);
    CFunc_AppendLabel(skip);
    CFunc_ParseCompoundStatement(context);
    // From here `skip` is the end of the whole statement, so one append below serves both forms.
    // `if (a) x; else y;` gives: unless a goto skip; x; goto end; skip: y; end:.
    skip = end;
  }
  CFunc_AppendLabel(skip);
}

// switch ( condition ) statement
void ParseSwitch(StatementContext context) {
  // The context comes by value: `break` and `case` in the body mean this switch, while `continue`
  // still means the loop around it.
  HeadScope scope;
  OpenHead();
  ExprNode* value =
      AtConditionDeclaration() ? ParseConditionDeclaration(scope) : CExpr_ParseExpressionValue();
  value = CFunc_CheckConditionType(CExpr2_ConvertCondition(value, true, false));
  value = CExpr_PromoteIntegral(value);
  // The plain skip, unlike CloseHead, gives no warning for a `;` right after the parenthesis.
  CFunc_SkipToken(')', ErrorCode::RightParenExpected);

  Statement* statement = CFunc_AppendStatement(StatementKind::Switch);
  SwitchInfo* info = statement->switchInfo = functionPool.New<SwitchInfo>();
  statement->expr = value;
  // The case constants are brought to this type. The fallback to int covers a value that isn't
  // integral, such as a floating one, which the check above lets through.
  info->type = IsIntegral(value->type) ? value->type : &TypeInt;
  SwitchBuilder builder = {info, {}};
  context.currentSwitch = &builder;
  context.breakLabel = CFunc_NewLabel();
  CFunc_ParseCompoundStatement(context);

  CFunc_AppendLabel(context.breakLabel);
  // Without a `default`, a value that matches no case leaves the switch.
  if (!info->defaultLabel) info->defaultLabel = context.breakLabel;
  if (!info->cases) {
    // With no cases there is nothing to compare, but the value may have side effects. `switch
    // (f()) { default: g(); }` becomes an evaluation of f() and a jump to the default label.
    Statement* jump = CFunc_SplitStatement(statement, value, nullptr);
    jump->kind = StatementKind::Goto;
    jump->label = info->defaultLabel;
  }
}

// ---- Labels ----

CodeLabel* AppendNewLabel() { return CFunc_AppendLabel(CFunc_NewLabel())->label; }

// case constant-expression :
void CFunc_ParseCaseLabel(SwitchBuilder& builder) {
  SwitchInfo* info = builder.info;
  CPrep_NextToken();
  // The constant takes the type of the switch before the duplicate check, so two spellings that
  // end up as the same value are caught.
  CInt64 value = CMachine_NormalizeIntConst(info->type, CExpr_ParseIntegralConstantValue());
  if (!builder.values.insert(value.Unsigned()).second) CError_Error(ErrorCode::DuplicateCase);
  // Put in front, so the list runs from the last case to the first. A duplicate is listed too,
  // after its error.
  info->cases = functionPool.Copy(SwitchCase{info->cases, AppendNewLabel(), value});
  CFunc_SkipToken(':', ErrorCode::ColonExpected);
}

// default :
void ParseDefaultLabel(SwitchInfo& info) {
  CPrep_NextToken();
  if (gToken.code == ':' && info.defaultLabel)
    CError_ErrorSkip(ErrorCode::DuplicateDefault);
  else
    CFunc_SkipToken(':', ErrorCode::ColonExpected);
  // The label is made even after an error. With a duplicate, the later one replaces the earlier.
  info.defaultLabel = AppendNewLabel();
}

// Peeks, so the current token stays. Other parsers use it to tell `name:` from a declaration or an
// expression that starts with the same name.
bool CFunc_IsLabelAhead() { return gToken.code == Token::Identifier && CPrep_PeekToken() == ':'; }

// identifier :
void ParseSourceLabel() {
  CodeLabel* label = CFunc_GetSourceLabel();
  // A label that only a `goto` has named so far has no statement yet, so a forward jump doesn't
  // count as a definition.
  if (label->statement) CError_Error(ErrorCode::LabelRedefined, label->sourceName);
  CFunc_AppendLabel(label);
  // Past the name, then past the colon that CFunc_IsLabelAhead saw.
  CPrep_NextToken();
  CPrep_NextToken();
}

// Parses one label of any kind; false when there is none.
bool ParseLabel(const StatementContext& context) {
  if (gToken.code == Token::Case && context.currentSwitch)
    CFunc_ParseCaseLabel(*context.currentSwitch);
  else if (gToken.code == Token::Default && context.currentSwitch)
    ParseDefaultLabel(*context.currentSwitch->info);
  else if (CFunc_IsLabelAhead())
    ParseSourceLabel();
  else
    return false;
  return true;
}

// ---- Loops ----

// The parts of a loop, in the order in which they are read. The test normally follows the body, so
// that each round takes one jump. A test that declares an object comes first instead, and the jump
// back to it leaves the object's scope.
class LoopBuilder {
 public:
  // Only the two jump targets are replaced. The open switch stays, so a `case` inside a loop still
  // belongs to the switch around that loop.
  explicit LoopBuilder(const StatementContext& outer) : context_(outer) {
    context_.continueLabel = CFunc_NewLabel();
    context_.breakLabel = CFunc_NewLabel();
  }

  // Either keeps the test for End to place after the body, or, for a declaration, emits it at
  // once. In the second case `test_` stays null, and End closes the loop with an unconditional
  // jump.
  void ParseTest(HeadScope& scope) {
    if (!AtConditionDeclaration()) {
      test_ = ParseTestExpression();
      return;
    }
    // The top label comes before the declaration, so that each round initializes the object anew.
    Begin();
    ExprNode* test = ConvertToTest(ParseConditionDeclaration(scope));
    CFunc_EmitConditionalJump(false, test, context_.breakLabel);
  }

  // `step` is evaluated after each round, and may be null.
  void ParseBody(ExprNode* step) {
    // `continue` must run the step, but the first entry must not, so a loop with a step needs a
    // second label behind it. Without a step, one label does for both.
    CodeLabel* testLabel = step ? CFunc_NewLabel() : context_.continueLabel;
    // Enters the loop at its test. `for (i = 0; i < 9; ++i) f(i);` gives: i = 0; goto test; top:
    // f(i); continue: ++i; test: if i < 9 goto top; break:. For `do` the test is still null here,
    // so the body runs first.
    if (test_) CFunc_AppendJump(StatementKind::Goto, testLabel);
    // A test that declares an object has begun the loop already, and a second start would count
    // its weight twice.
    if (!top_) Begin();
    CFunc_ParseCompoundStatement(context_);
    CFunc_AppendLabel(context_.continueLabel);
    if (step) {
      CFunc_AppendExpression(step);
      CFunc_AppendLabel(testLabel);
    }
  }

  void End() {
    // Comes before CFunc_ExitLoop, so the test still has the weight of the loop. A null test is
    // true and gives a plain jump to the top.
    CFunc_EmitConditionalJump(true, test_, top_, true);
    CFunc_ExitLoop();
    // The break label lies outside the scope of an object that the test declared, so it takes the
    // actions that held at the top of the loop, before that declaration.
    gBody.actions = top_->statement->actions;
    CFunc_AppendLabel(context_.breakLabel);
  }

  // For `do`, whose test is read after the body.
  void SetTest(ExprNode* test) { test_ = test; }

 private:
  // Raises the weight first, so that the top label already counts as part of the loop. End lowers
  // it again.
  void Begin() {
    CFunc_EnterLoop();
    top_ = AppendNewLabel();
  }

  StatementContext context_;
  CodeLabel* top_ = nullptr;
  ExprNode* test_ = nullptr;
};

// while ( condition ) statement
void ParseWhile(const StatementContext& context) {
  HeadScope scope;
  LoopBuilder loop(context);
  OpenHead();
  // `scope` is passed in rather than kept by the loop, so that it stays open until End has placed
  // the jump back.
  loop.ParseTest(scope);
  CloseHead();
  loop.ParseBody(nullptr);
  loop.End();
}

// do statement while ( expression ) ;
void ParseDo(const StatementContext& context) {
  LoopBuilder loop(context);
  CPrep_NextToken();
  loop.ParseBody(nullptr);
  // The test is read after the body here, so its jump should have the position of the `while`.
  CFunc_UpdateSourcePosition();
  if (gToken.code != Token::While) CError_Error(ErrorCode::IllegalToken);
  OpenHead();
  loop.SetTest(ParseTestExpression());
  // Not CloseHead: the `;` behind this parenthesis is the regular end of the statement, and must
  // not bring a warning about an empty body.
  CFunc_SkipToken(')', ErrorCode::RightParenExpected);
  loop.End();
  EndStatement();
}

void EndForClause() {
  if (gToken.code == ';')
    CPrep_NextToken();
  else
    CError_Error(ErrorCode::SemicolonExpected);
}

// for ( [ declaration | expression ] ; [ condition ] ; [ expression ] ) statement
void ParseFor(const StatementContext& context) {
  HeadScope scope;
  LoopBuilder loop(context);
  OpenHead();
  if (gOptions.cplusplus && CParser_IsDeclarationStart(true)) {
    // Under `ARM_conform` no scope is opened, and the variable belongs to the scope around the
    // loop, visible after it as well.
    if (!gOptions.ARM_conform) scope.emplace();
    CFunc_ParseLocalDeclaration(DeclarationPlace::ForInit);
  } else if (gToken.code != ';') {
    CFunc_AppendExpression(ParseDiscardedExpression());
  }
  EndForClause();
  // An empty clause leaves the test null, which makes the loop endless unless something jumps out.
  if (gToken.code != ';') loop.ParseTest(scope);
  EndForClause();
  // Read here but not appended: ParseBody places it behind the body, where it runs after each
  // round.
  ExprNode* step = gToken.code != ')' ? ParseDiscardedExpression() : nullptr;
  CloseHead();
  loop.ParseBody(step);
  loop.End();
}

// ---- Jumps ----

// goto identifier ;
void ParseGoto() {
  if (CPrep_NextToken() != Token::Identifier) return CError_Error(ErrorCode::IdentifierExpected);
  // The label may not be defined yet. CFunc_CheckLabels finds those that never are.
  CFunc_AppendJump(StatementKind::Goto, CFunc_GetSourceLabel());
  CPrep_NextToken();
  EndStatement();
}

// break ;  |  continue ;
void ParseLoopJump(CodeLabel* target) {
  // The target is null where no enclosing statement takes this keyword. After the report the
  // keyword and its `;` are still read, so parsing goes on.
  if (target)
    CFunc_AppendJump(StatementKind::Goto, target);
  else
    CError_Error(ErrorCode::IllegalUseOfKeyword);
  CPrep_NextToken();
  EndStatement();
}

// Builds the value in the object that the hidden result pointer designates.
ExprNode* CFunc_MakeClassReturn(ExprNode* value, TypeRecord* type, Qualifiers qualifiers) {
  // The hidden pointer has to be the first argument of the function, since it is taken from the
  // head of the list.
  CError_Assert(gBody.arguments && gBody.arguments->object->name == gNames.tempPtr);
  ObjectRecord* pointer = gBody.arguments->object;
  // A value that is itself a constructor call can build straight into the result, with no
  // temporary to copy. Null means that this isn't possible, and the value is copied below.
  if (ExprNode* call = CExpr2_RetargetConstructorCall(value, type, pointer)) return call;
  ExprNode* address = CExpr_MakeObjectValue(pointer);
  if (auto* cls = type->TryAs<ClassType>()) {
    return CExpr2_MakeConstructorCall(cls, address, CExpr_NewList(CExpr_MakeRValue(value)), true,
                                      true, false, true, false);
  }
  return CExpr_NewAssignmentNode(CExpr_NewIndirectNode(address, type),
                                 CExpr_AssignmentConversion(value, type, qualifiers));
}

// Follows the operands that can supply the address. Of a comma only the right one counts, but a
// sum may have its pointer on either side, so in `n + buf` the left is checked by recursion and
// the right by the loop.
void CFunc_CheckReturnedAddress(const ExprNode* e) {
  for (; e->kind == ECOMMA || e->kind == EADD || e->kind == ESUB; e = e->right)
    if (e->kind != ECOMMA) CFunc_CheckReturnedAddress(e->left);
  if (e->kind == ETEMP || (e->kind == EOBJREF && e->object->dataKind == DataKind::Local))
    CError_Warning(ErrorCode::ResultPointsToAutomatic);
}

ExprNode* ParseReturnValue(const StatementContext& context) {
  ExprNode* value = CExpr_ParseExpression();
  if (CMachine_IsStructReturn(gScope.function->Function())) {
    // The result is built by a statement of its own, ahead of the Return, which then gets an error
    // node in place of a value.
    CFunc_AppendExpression(
        CFunc_MakeClassReturn(value, context.returnType, context.returnQualifiers));
    return CExpr_NewErrorNode();
  }
  value = CExpr_AssignmentConversion(value, context.returnType, context.returnQualifiers);
  if (IsPointer(context.returnType)) CFunc_CheckReturnedAddress(value);
  return value;
}

// return [ expression ] ;
void ParseReturn(const StatementContext& context) {
  // Constructors and destructors count as having no result, whatever their type says.
  const bool hasResult = !IsVoid(context.returnType) && !(gScope.function->Function()->flags &
                                                          (kFuncConstructor | kFuncDestructor));
  ExprNode* value = nullptr;
  if (CPrep_NextToken() == ';') {
    if (hasResult && (gOptions.extended_errorcheck || gOptions.cplusplus))
      CError_Warning(ErrorCode::ReturnValueExpected);
  } else if (hasResult) {
    value = ParseReturnValue(context);
  } else {
    CError_Error(ErrorCode::IllegalReturnValue);
    // The value is parsed and dropped, just to reach the `;`.
    CExpr_ParseExpression();
  }
  // Appended after the value is parsed, so it follows the statement that may have built a class
  // result.
  CFunc_AppendStatement(StatementKind::Return)->expr = value;
  EndStatement();
}

// ---- The rest ----

// asm ( assembly ) ;  |  asm { assembly } ;
void ParseAsm() {
  if (!gOptions.cplusplus && gOptions.ANSI_strict)
    return CError_ErrorSkip(ErrorCode::DeclarationSyntaxError);
  const bool isBlock = CPrep_NextToken() == '{';
  if (!isBlock && gToken.code != '(') return CError_Error(ErrorCode::LeftParenExpected);
  BackEnd_AsmStatement();
  if (gToken.code != (isBlock ? '}' : ')'))
    return CError_Error(isBlock ? ErrorCode::RightBraceExpected : ErrorCode::RightParenExpected);
  CPrep_NextToken();
  // The form in parentheses needs its `;` everywhere, the block only on targets without asm
  // blocks.
  if (!isBlock || !kTarget.hasAsmBlocks) EndStatement();
}

// namespace identifier = name ;
void ParseNameSpaceAlias() {
  if (CPrep_NextToken() != Token::Identifier) return CError_Error(ErrorCode::IdentifierExpected);
  // Saved before the next token replaces `gToken`.
  NameEntry* name = gToken.name;
  if (CPrep_NextToken() != '=') return CError_Error(ErrorCode::DeclarationSyntaxError);
  CPrep_NextToken();
  CScope_ParseNameSpaceAlias(name);
  EndStatement();
}

// using [ namespace ] name ;
void ParseUsing() {
  if (CPrep_NextToken() == Token::Namespace) {
    CPrep_NextToken();
    CScope_ParseUsingDirective(gScope.nameSpace);
  } else {
    CScope_ParseUsingDeclaration(gScope.nameSpace, Access::Public);
  }
  EndStatement();
}

// declaration  |  expression ;
void ParseSimpleStatement() {
  // Only C++ takes declarations between statements. In C they are read at the start of a block, by
  // CFunc_ParseBlockContents.
  if (gOptions.cplusplus && CParser_IsDeclarationStart(true))
    CFunc_ParseLocalDeclaration(DeclarationPlace::Block);
  else
    CFunc_AppendExpression(ParseDiscardedExpression());
  EndStatement();
}

}  // namespace

// { label } statement
void CFunc_ParseStatement(const StatementContext& context) {
  CError_CheckNesting();
  // A loop rather than recursion, so a long run of `case` labels adds no nesting. The position is
  // updated for each label and once more for the statement itself.
  do CFunc_UpdateSourcePosition();
  while (ParseLabel(context));

  switch (gToken.code) {
    case ';': return EndStatement();
    case '{': return CFunc_ParseCompoundStatement(context);
    case Token::If: return ParseIf(context);
    case Token::Switch: return ParseSwitch(context);
    case Token::While: return ParseWhile(context);
    case Token::Do: return ParseDo(context);
    case Token::For: return ParseFor(context);
    case Token::Goto: return ParseGoto();
    case Token::Continue: return ParseLoopJump(context.continueLabel);
    case Token::Break: return ParseLoopJump(context.breakLabel);
    case Token::Return: return ParseReturn(context);
    case Token::Try: return CException_ParseTryBlock(context);
    case Token::Asm: return ParseAsm();
    case Token::Namespace: return ParseNameSpaceAlias();
    case Token::Using: return ParseUsing();
    // ParseLabel takes these two inside a switch, so here there is none around them.
    case Token::Case:
    case Token::Default: return CError_ErrorSkip(ErrorCode::IllegalUseOfKeyword);
    default: return ParseSimpleStatement();
  }
}

void CFunc_ParseBlockContents(const StatementContext& context) {
  CPrep_NextToken();
  if (!gOptions.cplusplus) CFunc_ParseLocalDeclarations(false);
  while (gToken.code != '}') {
    // No `}` can follow the end of input, so this has to be caught before another statement is
    // tried.
    if (gToken.code == Token::EndOfInput) CError_ErrorTerm(ErrorCode::RightBraceExpected);
    CFunc_ParseStatement(context);
  }
  // What is appended next, at the end of the block, gets the position of the closing brace.
  CFunc_UpdateSourcePosition();
}

// { { declaration } { statement } }  |  statement
void CFunc_ParseCompoundStatement(const StatementContext& context) {
  const bool isBlock = gToken.code == '{';
  {
    // A body without braces gets a scope too, so a declaration that is the whole body of an `if`
    // or a loop isn't visible after it.
    BlockScope scope;
    if (isBlock)
      CFunc_ParseBlockContents(context);
    else
      CFunc_ParseStatement(context);
  }
  // A pragma behind the brace belongs to the outer scope.
  if (isBlock) CPrep_NextToken();
}

// Stops at the first token that starts no declaration. A type name with a colon behind it is a
// label, and is left to the statement parser.
void CFunc_ParseLocalDeclarations(bool asmFunction) {
  // In this order nothing is read ahead of assembly, whose line ends are tokens.
  while (CParser_IsDeclarationStart(gOptions.cplusplus) && !CFunc_IsLabelAhead()) {
    // `int 3` is an instruction.
    if (asmFunction && gToken.code == Token::Int && CPrep_PeekToken() == Token::IntConstant) return;
    // A declaration may append initializing statements, which should have its own position and not
    // that of the one before.
    CFunc_UpdateSourcePosition();
    CFunc_ParseLocalDeclaration(asmFunction ? DeclarationPlace::AsmFunction
                                            : DeclarationPlace::Block);
    EndStatement();
  }
}

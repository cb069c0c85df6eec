// Messages and the @-expressions. A message is a call of one of the run time's send functions,
// made as if that had the type of the method; so the method is looked up only for its signature.

#include <algorithm>
#include <cstring>

#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/expressions/ExprSupport.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/objc/ObjCSupport.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// ParseReceiver and the member form fill this in, and CObjC_MakeMessageSend uses it both to search
// for the signature and to build the call.
struct Receiver {
  ExprNode* value = nullptr;  // null after an error
  ClassType* cls = nullptr;   // where the search for the method starts; null for id and Class
  bool isClass = false;       // it is that class rather than an instance of it
  bool isSuper = false;
};

struct Message {
  ObjCSelector* selector = nullptr;  // null after an error
  ExprList* arguments = nullptr;     // one for each keyword, then the variadic ones
  bool isVariadic = false;
};

// The word may arrive as a keyword or as a plain identifier, so both forms are tested.
bool AtSuper() {
  return gToken.code == Token::Super ||
         (gToken.code == Token::Identifier && gToken.name->Text() == "super");
}

// ---- Receivers ----

Receiver ClassReceiver(ClassType* cls) {
  return {CExpr_NewObjectRefNode(cls->objc->classObject, true), cls, true};
}

Receiver ObjectReceiver(ExprNode* value) {
  // Without a class there is nowhere to start a search, so the signature will be found by selector
  // alone.
  if (CObjC_IsIdOrClassType(value->type)) return {value};
  ClassType* cls = PointedClass(value->type);
  // A pointer to a C++ class gets this far too, but has no `objc` record and is refused.
  if (!cls || !cls->objc) {
    CError_Error(ErrorCode::IllegalMessageReceiver);
    return {};
  }
  // In a method without `this`, `self` stands for the class, so class methods have to be
  // preferred. IsObjectValue is tested first because only then is `operand->object` read.
  const bool isSelf = IsObjectValue(value) && value->operand->object->name == gNames.self;
  return {value, cls, isSelf && cls == gScope.cls && !gScope.hasThis};
}

// The value stays that of the object itself; only the search moves up by one class. An empty
// receiver arrives here when "super" is used outside an Objective-C class, and has no superclass
// to find.
Receiver SuperReceiver(const Receiver& own) {
  ClassType* superclass = SuperclassOf(own.cls);
  if (superclass) return {own.value, superclass, own.isClass, true};
  CError_Error(ErrorCode::IllegalUseOfSuper);
  return {};
}

// The class that the current token names, or null. Inside a class its name is a tag.
ClassType* NamedClass() {
  if (gToken.code != Token::Identifier) return nullptr;
  NameLookupResult found;
  const ObjectList* bound = CScope_LookupName(&found, gToken.name);
  // The tag would hide the class, so the name is looked up again in the global scope. If that
  // finds nothing, the token is treated as the start of an expression.
  if (bound && bound->object->Is<TagObject>())
    bound = CScope_FindObjectList(gGlobalNameSpace, gToken.name);
  return bound ? CObjC_ClassNamedBy(bound->object) : nullptr;
}

// receiver: "super" | class-name | expression
Receiver ParseReceiver() {
  Receiver receiver;
  if (AtSuper()) {
    ExprNode* self = gScope.cls && gScope.cls->objc ? CClass_MakeThisValue() : nullptr;
    receiver = SuperReceiver(self ? ObjectReceiver(self) : Receiver{});
  } else if (ClassType* cls = NamedClass()) {
    receiver = ClassReceiver(cls);
  } else {
    // Returns at once, since the expression parser has already moved past its last token. The
    // other two forms still have their name current and need the step below.
    return ObjectReceiver(CExpr_ParseExpressionValue());
  }
  CPrep_NextToken();
  return receiver;
}

// ---- Finding the signature ----

bool CObjC_MatchMethod(const ObjCMethod* method, const Message& message) {
  // Selectors are compared by address. A variadic method takes a message without extra arguments,
  // but a message with extra arguments needs a variadic method.
  return method->selector == message.selector && (method->variadic || !message.isVariadic);
}

enum class MethodKind : uint8_t { Instance, Class, Both };

ObjCMethod* FindInList(ObjCMethod* method, const Message& message, MethodKind kind) {
  for (; method; method = method->next) {
    const bool fits =
        kind == MethodKind::Both || method->isClassMethod == (kind == MethodKind::Class);
    if (fits && CObjC_MatchMethod(method, message)) return method;
  }
  return nullptr;
}

// A method of the other kind will do, unless it is a category's.
ObjCMethod* FindInClass(const Receiver& receiver, const Message& message) {
  const MethodKind kind = receiver.isClass ? MethodKind::Class : MethodKind::Instance;
  ObjCMethod* ofOtherKind = nullptr;
  // In each class the categories come before the class's own methods, and a nearer class comes
  // before its superclass. With a null class the loop does not run and nothing is found.
  for (const ClassType* cls = receiver.cls; cls; cls = SuperclassOf(cls)) {
    for (ObjCCategory* category = cls->objc->categories; category; category = category->next) {
      if (ObjCMethod* method = FindInList(category->methods, message, kind)) return method;
    }
    if (ObjCMethod* method = FindInList(cls->objc->methods, message, kind)) return method;
    // Remembers only the nearest match and goes on searching. If a class has "+name" and its
    // superclass "-name", an instance still gets "-name"; "+name" is used only when the whole
    // chain has no instance method.
    if (!ofOtherKind) ofOtherKind = FindInList(cls->objc->methods, message, MethodKind::Both);
  }
  return ofOtherKind;
}

ObjCMethod* FindInProtocols(const ObjCProtocolList* list, const Message& message) {
  for (; list; list = list->next) {
    if (ObjCMethod* method = FindInList(list->protocol->methods, message, MethodKind::Both))
      return method;
  }
  return nullptr;
}

// The newest signature of the selector, an instance method's if there is one.
ObjCMethod* FindBySelector(const ObjCSelector* selector) {
  // Class methods are looked at only when the selector has no instance method at all.
  for (const bool isClassMethod : {false, true}) {
    ObjCMethod* chosen = nullptr;
    for (const ObjCMethodList* cell = selector->methods; cell; cell = cell->next) {
      if (cell->method->isClassMethod != isClassMethod) continue;
      // The first one found stays chosen. A second of the same kind brings one warning and ends
      // the search, however many more there are.
      if (chosen) {
        CError_Warning(ErrorCode::AmbiguousSelector, chosen, cell->method);
        break;
      }
      chosen = cell->method;
    }
    if (chosen) return chosen;
  }
  CError_Error(ErrorCode::UnknownSelector);
  return nullptr;
}

// Searches the class, then the protocols of the receiver's type, then all methods with the
// selector. The receiver must have a value of pointer type, which the caller and the receiver
// functions see to.
ObjCMethod* FindMethod(const Receiver& receiver, const Message& message) {
  const PointerType* type = receiver.value->type->As<PointerType>();
  const bool hasProtocols = type->qualifiers & kQualHasProtocols;
  ObjCMethod* method = FindInClass(receiver, message);
  if (!method && hasProtocols) method = FindInProtocols(type->protocols, message);
  if (method) return method;

  const bool isKnown = receiver.cls || hasProtocols;
  // The type says which methods exist, so a miss deserves a warning; the call is still built if
  // the selector is known anywhere. For plain id or Class a miss is normal and passes silently.
  if (isKnown) CError_Warning(ErrorCode::ReceiverCannotHandleMessage);
  method = FindBySelector(message.selector);
  // FindBySelector ignores extra arguments, so they are checked here: a message with some, sent to
  // id, draws a warning if the chosen method is not variadic. A known receiver has been warned
  // about already.
  if (method && !isKnown && !CObjC_MatchMethod(method, message))
    CError_Warning(ErrorCode::ReceiverCannotHandleMessage);
  return method;
}

// ---- The call ----

void ConvertArguments(ExprList* arguments, const ObjCKeyword* keyword) {
  // Pairs each argument with its keyword. What is left over belongs to the variadic part and gets
  // the default promotions instead: with one keyword and three arguments, the last two are
  // promoted.
  for (; arguments && keyword; arguments = arguments->next, keyword = keyword->next) {
    arguments->expr = CExpr_ConvertArgument(arguments->expr, keyword->parameterType,
                                            keyword->parameterQualifiers & kQualCV);
  }
  for (; arguments; arguments = arguments->next)
    arguments->expr = CExpr2_PromoteVariadicArgument(arguments->expr, true);
}

// The address of a temporary {receiver, metaclass of the superclass}.
ExprNode* MakeSuperRecord(const Receiver& receiver) {
  // The record is two words, 8 bytes in all, with the receiver at offset 0 and the class word at
  // offset 4.
  ExprNode* record = CExpr_NewTempNode(CDecl_NewStructType(2 * kPointerSize, kPointerSize), true);
  auto store = [record](int32_t offset, ExprNode* value) {
    // Each store needs its own copy of the node, because the original becomes the result of the
    // whole expression.
    ExprNode* word = CExpr_AddByteOffset(CExpr_CopyNode(record), offset);
    return CExpr_NewAssignmentNode(CExpr_NewIndirectNode(word, value->type), value);
  };
  ExprNode* metaclass = CExpr_NewObjectRefNode(receiver.cls->objc->metaclassObject, true);
  // The nested commas run both stores before the record's address is yielded, so the callee sees a
  // filled record.
  return CExpr_NewCommaNode(
      CExpr_NewCommaNode(store(0, receiver.value), store(kPointerSize, metaclass)), record);
}

ExprNode* MakeSelectorValue(ObjCSelector* selector) {
  // The selector is loaded through a reference object when the code runs, not built in as a
  // constant.
  ExprNode* reference = CExpr_NewObjectRefNode(CObjC_GetSelectorRef(selector), true);
  return CExpr_NewIndirectNode(reference, CObjC_GetSELType());
}

ExprNode* CObjC_MakeMessageSend(const Receiver& receiver, const Message& message) {
  // A null value or selector means that an error has been reported, so the search is skipped and
  // the result is an error node without a second message.
  ObjCMethod* method = receiver.value && message.selector ? FindMethod(receiver, message) : nullptr;
  if (!method) return CExpr_NewErrorNode();
  // When the chosen method can't take the extra arguments, its parameter types are not applied and
  // the arguments stay as parsed.
  if (CObjC_MatchMethod(method, message)) ConvertArguments(message.arguments, method->keywords);

  FunctionType* type = CObjC_MethodFunctionType(method);
  std::string sender = "objc_msgSend";
  if (CMachine_IsStructReturn(type)) sender += "_stret";
  if (receiver.isSuper) sender += "Super";

  // The hidden arguments are put in front in reverse: first the selector, then the receiver, which
  // gives receiver, selector, written arguments.
  ExprList* arguments = CExpr_NewList(MakeSelectorValue(message.selector), message.arguments);
  arguments =
      CExpr_NewList(receiver.isSuper ? MakeSuperRecord(receiver) : receiver.value, arguments);
  ExprNode* callee = CExpr_NewObjectRefNode(CObjC_GetRuntimeFunction(sender), true);
  ExprNode* call = CExpr2_NewCallNode(callee, arguments, type);
  call->cost = kMaxCost;
  // A method that returns a reference yields the object referred to, as any C++ call does.
  return CExpr_DereferenceReference(CExpr2_FinishCall(call));
}

// ---- Syntax ----

// message: identifier | (identifier? ':' assignment-expression)+ (',' expression-list)?
Message ParseMessage() {
  // Collects the selector while reading the arguments: "count" gives "count", "at: 1 put: 2" gives
  // "at:put:", and a bare ':' adds a keyword without a name.
  Message message;
  std::string name;
  ExprList** end = &message.arguments;
  do {
    CObjC_KeywordAsIdentifier();
    if (gToken.code == Token::Identifier) {
      name += gToken.name->Text();
      // Only a lone name may end without a ':'. In "[x at: 1 put]" an argument exists already, so
      // the ':' is demanded and the missing one is reported.
      if (CPrep_NextToken() == ']' && !message.arguments) break;
    }
    if (!ExpectToken(':', ErrorCode::ExpressionSyntaxError)) return {};
    name += ':';
    *end = CExpr_NewList(CExpr_ParseAssignmentValue());
    end = &(*end)->next;
    // A ',' ends the keywords: the rest is read as one list behind the last argument, and the loop
    // stops.
    message.isVariadic = CParser_Accept(',');
    if (message.isVariadic) *end = CExpr_ParseExpressionList(false);
  } while (gToken.code != ']' && !message.isVariadic);
  message.selector = CObjC_GetSelector(name);
  return message;
}

// "set_value_" and "set_value" stand for "set:value:".
std::string CObjCModern_SplitSelectorName(std::string_view written) {
  std::string name(written);
  // A name without '_' is left alone and so takes no arguments. The added '_' stands for the ':'
  // of the last keyword.
  if (name.find('_') != std::string::npos && name.back() != '_') name += '_';
  std::ranges::replace(name, '_', ':');
  return name;
}

// member-message: identifier '(' expression-list? ')'
Message ParseMemberMessage() {
  // The name has to be taken before the tokens move on. The next two steps go to the '(' and past
  // it.
  const std::string name = CObjCModern_SplitSelectorName(gToken.name->Text());
  CPrep_NextToken();
  Message message;
  int count = 0;
  if (CPrep_NextToken() != ')') {
    ExprList** end = &message.arguments;
    do {
      *end = CExpr_NewList(CExpr_ParseAssignmentValue());
      end = &(*end)->next;
      ++count;
    } while (CParser_Accept(','));
  }

  if (!CParser_Require(')', ErrorCode::ExpressionSyntaxError)) return {};
  const auto keywordCount = std::ranges::count(name, ':');
  // Arguments beyond the keywords count as variadic: "set_value(1, 2, 3)" has two keywords and one
  // extra argument.
  message.isVariadic = count > keywordCount;
  // Too few arguments are an error, and so are any for a name without keywords, as in "count(1)".
  // The selector then stays null, which keeps the send from being built.
  if (count < keywordCount || (message.isVariadic && keywordCount == 0))
    CError_Error(ErrorCode::CallDoesNotMatchPrototype);
  else
    message.selector = CObjC_GetSelector(name);
  return message;
}

// Reads past the keyword of an @-expression and its '('.
bool OpenOperand() {
  CPrep_NextToken();
  return ExpectToken('(', ErrorCode::LeftParenExpected);
}

}  // namespace

// message-expression: '[' receiver message ']'
ExprNode* CObjC_ParseMessageExpression() {
  // Messages nest through their receivers and arguments, and each level recurses into this
  // function.
  CError_CheckNesting();
  CPrep_NextToken();
  const Receiver receiver = ParseReceiver();
  ExprNode* send = CObjC_MakeMessageSend(receiver, ParseMessage());
  ExpectTokenOrSkip(']', ErrorCode::RightBracketExpected);
  return send;
}

// selector-expression: "@selector" '(' (identifier | ':')+ ')'
ExprNode* CObjC_ParseSelectorExpression() {
  if (!OpenOperand()) return CExpr_NewErrorNode();
  std::string name;
  for (;; CPrep_NextToken()) {
    CObjC_KeywordAsIdentifier();
    if (gToken.code == Token::Identifier)
      name += gToken.name->Text();
    else if (gToken.code == ':' || gToken.code == Token::ColonColon)
      name += gToken.code == ':' ? ":" : "::";
    else
      break;
  }
  if (!CParser_Require(')', ErrorCode::RightParenExpected)) return CExpr_NewErrorNode();
  // A name that is empty or consists of colons only is refused. The ')' is stepped over in either
  // case.
  ExprNode* value = name.find_first_not_of(':') == std::string::npos
                        ? ErrorExpression(ErrorCode::IdentifierExpected)
                        : MakeSelectorValue(CObjC_GetSelector(name));
  CPrep_NextToken();
  return value;
}

// encode-expression: "@encode" '(' type-name ')'
ExprNode* CObjC_ParseEncode() {
  if (!OpenOperand()) return CExpr_NewErrorNode();
  const char* text = CObjC_GetTypeEncoding(CDecl_ParseTypeId().type);
  ExpectTokenOrSkip(')', ErrorCode::RightParenExpected);
  // The length includes the terminating zero, so an encoding of one character makes a literal of
  // two bytes.
  return CExpr_MakeStringLiteral(&TypeChar, {text, int32_t(std::strlen(text) + 1)}, false);
}

// protocol-expression: "@protocol" '(' identifier ')'
ExprNode* CObjC_ParseProtocolExpression() {
  if (!OpenOperand() || !CParser_Require(Token::Identifier, ErrorCode::IdentifierExpected))
    return CExpr_NewErrorNode();
  ObjCProtocol* protocol = CObjC_FindProtocol(gToken.name);
  // After this error the name and the ')' are still consumed, so parsing resumes behind the
  // expression.
  if (!protocol) CError_Error(ErrorCode::ProtocolUndefined, gToken.name);
  ObjectRecord* object = protocol ? CObjC_GetProtocolObject(protocol) : nullptr;
  CPrep_NextToken();
  const bool isClosed = ExpectToken(')', ErrorCode::RightParenExpected);
  return object && isClosed ? CExpr_NewObjectRefNode(object, true) : CExpr_NewErrorNode();
}

// string-object: '@' string
ExprNode* CObjC_ParseStringObject() {
  if (CPrep_NextToken() != Token::String) return ErrorExpression(ErrorCode::IllegalStringConstant);
  // The string has to be used before the next token replaces it.
  ObjectRecord* object = CObjC_NewConstantString(gToken.string);
  CPrep_NextToken();
  return object ? CExpr_NewObjectRefNode(object, true) : CExpr_NewErrorNode();
}

// ---- The forms of C++ ----

// member-call: ("->" | '.') ("super" "::")? member-message
ExprNode* CObjCModern_TryMemberMessage(ExprNode* object) {
  // Kept so that an ordinary member access can be parsed again from its "->" or '.'. Up to the
  // test below, tokens are only looked at and nothing is built.
  const int32_t start = CPrep_GetTokenPosition();
  CPrep_NextToken();
  // "super" counts only with "::" behind it; otherwise it is taken as the name of the message.
  const bool isSuper = AtSuper() && CPrep_PeekToken() == Token::ColonColon;
  if (isSuper) {
    CPrep_NextToken();
    CPrep_NextToken();
  }
  CObjC_KeywordAsIdentifier();
  if (gToken.code != Token::Identifier || CPrep_PeekToken() != '(') {
    CPrep_SetTokenPosition(start);
    return nullptr;
  }

  const Receiver own = ObjectReceiver(object);
  const Receiver receiver = isSuper ? SuperReceiver(own) : own;
  ExprNode* send = CObjC_MakeMessageSend(receiver, ParseMemberMessage());
  // A missing ')' was reported by ParseMemberMessage, so here it is merely accepted.
  CParser_Accept(')');
  return send;
}

ExprNode* CObjCModern_Alloc(ClassType* cls) {
  return CObjC_MakeMessageSend(ClassReceiver(cls), {CObjC_GetSelector("alloc")});
}

ExprNode* CObjCModern_Dealloc(ClassType* cls, ExprNode* object) {
  // The receiver is an instance, so instance methods are preferred. With a null class the
  // signature comes from the selector alone.
  return CObjC_MakeMessageSend({object, cls}, {CObjC_GetSelector("dealloc")});
}

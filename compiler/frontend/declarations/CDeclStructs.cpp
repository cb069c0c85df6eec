// The structures and unions of C, and the member declarators that classes share with them. The
// members are collected first and laid out afterwards, by the target's rules.

#include <algorithm>

#include "common/support/MemPool.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/objc/CObjC.h"
#include "compiler/frontend/symbolics/CBrowse.h"
#include "compiler/frontend/target/CMachine.h"

namespace {

// Parses C structure and union specifiers and gives the types their layout. ParseTag finds or
// makes the type, ParseStructBody has MemberListParser collect the members, and CDecl_LayoutStruct
// then places them, dissolves unnamed structures and pads the size. A non-zero size is what
// ParseTag takes as the sign of a finished definition. The running layout lives in the global
// gStructLayout, which PlaceMembers saves and restores. In C++ the specifier is passed on to the
// class parser.
constexpr int kBitsPerByte = 8;
constexpr int32_t kMaxBitfieldUnitSize = 4;
constexpr int32_t kMinUnionSize = 2;

// Returning false lets a caller report an error and give up in one expression.
bool Fail(ErrorCode code) {
  CError_Error(code);
  return false;
}

// ---- Member declarators ----

bool SuitsBitfield(const TypeRecord* type) {
  if (gOptions.ANSI_strict && !gOptions.cplusplus) return type == &TypeInt || type == &TypeUInt;
  return IsIntegralOrEnum(type);
}

// bit-field-width: ':' constant-expression
bool ParseBitfield(DeclInfo* decl) {
  if (!SuitsBitfield(decl->type)) {
    Fail(ErrorCode::IllegalBitfield);
    // Going on with unsigned int lets the width still be read, so that parsing resumes behind it.
    decl->type = &TypeUInt;
  }
  CPrep_NextToken();
  const uint64_t width = CExpr_ParseIntegralConstantValue().Unsigned();
  const int32_t unitSize = decl->type->size;
  // A unit of 4 bytes allows widths up to 32. The comparison is made in 64 bits, before the width
  // is narrowed to uint8_t below. A width of 0 is allowed only without a name.
  if (unitSize == 0 || unitSize > kMaxBitfieldUnitSize ||
      width > static_cast<uint64_t>(unitSize * kBitsPerByte) ||
      (width == 0 && decl->name != gNames.noName)) {
    return Fail(ErrorCode::IllegalBitfield);
  }
  // The new type has the size of the declared one, so PlaceMember's limit test counts the whole
  // unit and not just the bits.
  decl->type = permanentPool.Copy(
      BitfieldType{{{}, TypeKind::Bitfield, unitSize}, decl->type, 0, static_cast<uint8_t>(width)});
  return true;
}

// The order of the tests matters. Typedefs and functions take no room, so their types need no
// check; a SOM class is refused even as a static member; other static members may have an
// incomplete type. C structures allow no storage class, so those cases arise only for classes.
bool CheckMemberType(const DeclInfo* decl) {
  TypeRecord* type = decl->type;
  if (decl->storage == StorageClass::Typedef || IsFunction(type)) return true;
  if (IsSOMClass(type)) return Fail(ErrorCode::SomClassMember);
  if (decl->storage == StorageClass::Static) return true;
  if (!IsArray(type) || type->size != 0 || gOptions.ANSI_strict) {
    return CDecl_CheckCompleteType(type);
  }
  // An array without a length must end the last declaration: `int n, data[];` before the closing
  // brace passes, while `int data[], n;` fails because a comma follows.
  const bool isLast = gToken.code == ';' && CPrep_PeekToken() == '}';
  return isLast || Fail(ErrorCode::DataTypeIncomplete);
}

// member-declarator: declarator bit-field-width? | bit-field-width
bool ParseMemberDeclarator(DeclInfo* decl) {
  if (gToken.code == ':') {
    // noName marks an unnamed bit-field, while a null name would count as a missing declarator
    // below. FlattenMembers depends on the same distinction.
    decl->name = gNames.noName;
    return ParseBitfield(decl);
  }
  // Lets the declarator accept an array of length zero; CheckMemberType then decides whether it
  // may stand here.
  decl->allowZeroLength = true;
  CDecl_ParseDeclarator(decl);
  if (!decl->name) return Fail(ErrorCode::IllegalTagDefinition);
  return CheckMemberType(decl) && (gToken.code != ':' || ParseBitfield(decl));
}

// ---- Layout ----

// The offset of the next member. One that would not fit takes no room.
int32_t PlaceMember(TypeRecord* type) {
  const int32_t end = CMachine_GetStructLayoutSize();
  // Added up in 64 bits, since the sum of two large sizes could overflow 32.
  if (int64_t{end} + CMachine_AlignmentPadding(type, end) + type->size > kMaxTypeSize) {
    Fail(ErrorCode::NumberOutOfRange);
    return end;
  }
  auto* bitfield = type->TryAs<BitfieldType>();
  return bitfield ? CMachine_AddBitfieldMember(bitfield) : CMachine_AddStructMember(type);
}

void PlaceMembers(StructType* type) {
  // An enclosing layout that is in progress gets its state back when this returns.
  ScopedValue enclosingLayout(gStructLayout);
  CMachine_BeginStructLayout(0);
  // A union never gets smaller than 2 bytes, even when it holds a single char or nothing.
  type->size = type->isUnion ? kMinUnionSize : 0;
  for (StructMember* member = type->members; member; member = member->next) {
    // Starting afresh puts each member of a union at the beginning, and the maximum below then
    // keeps the size of the largest.
    if (type->isUnion) CMachine_BeginStructLayout(0);
    member->offset = PlaceMember(member->type);
    type->size = std::max(type->size, CMachine_GetStructLayoutSize());
  }
}

// Drops the unnamed bit-fields, and replaces each unnamed structure by copies of its members.
void FlattenMembers(StructType* type) {
  // link is the pointer that leads to the current member, so the head of the list can be replaced
  // like any other entry.
  StructMember** link = &type->members;
  while (StructMember* member = *link) {
    if (member->name && member->name != gNames.noName) {
      link = &member->next;
      continue;
    }
    // A noName bit-field gives an empty inner list and just drops out. A null name occurs only for
    // the structures that AddUnnamed appends.
    const StructMember* first = member->name ? nullptr : member->type->As<StructType>()->members;
    for (const StructMember* inner = first; inner; inner = inner->next) {
      StructMember* copy = permanentPool.Copy(*inner);
      // A member at offset 4 of an unnamed structure at offset 8 ends up at 12. The originals stay
      // untouched because the inner type keeps its own list. The copies aren't visited again; they
      // need no flattening, as the inner type went through this when its own body ended.
      copy->offset += member->offset;
      // The first copy stays without the mark, so a run of copies from one structure can be told
      // by where it begins.
      if (inner != first) copy->qualifiers |= kQualTakenOver;
      *link = copy;
      link = &copy->next;
    }
    *link = member->next;
  }
}

void CDecl_LayoutStruct(StructType* type) {
  // Placing comes before flattening, so that an unnamed structure is placed as one unit, with its
  // own alignment and padding.
  PlaceMembers(type);
  FlattenMembers(type);
  type->alignment = static_cast<uint8_t>(CMachine_StructAlignment(type));
  const int32_t padding = CABI_AlignmentPadding(type, type->size);
  // Subtracting keeps the test from overflowing. A size of 5 with a padding of 3 becomes 8; a size
  // that would pass the limit is reported and left unpadded.
  if (type->size <= kMaxTypeSize - padding) {
    type->size += padding;
  } else {
    Fail(ErrorCode::NumberOutOfRange);
  }
}

// ---- Member lists ----

class MemberListParser {
 public:
  explicit MemberListParser(bool browsing) : browsing_(browsing) {}

  StructMember* Members() const { return first_; }

  // member-declaration: specifiers (member-declarator (',' member-declarator)*)? ';'
  // False after an error that ends the structure.
  bool ParseDeclaration() {
    MemberDeclarator member{};
    CParser_ParseDeclSpecifiers(&member.specifiers, false);
    if (member.specifiers.storage != StorageClass::None) {
      return Fail(ErrorCode::IllegalTagDefinition);
    }

    if (gToken.code == ';') {
      AddUnnamed(member.specifiers.type);
    } else {
      do {
        CDecl_ParseMemberDeclarator(&member);
        // A bad declarator is left out, but the list goes on and the structure can still be
        // completed. Only the returns of false end it.
        if (member.valid) AddNamed(member.declarator);
      } while (CParser_Accept(','));
    }
    return CParser_Accept(';') || Fail(ErrorCode::SemicolonExpected);
  }

 private:
  bool ClaimName(NameEntry* name) {
    // Unnamed bit-fields may occur any number of times.
    if (name == gNames.noName) return true;
    if (CScope_FindNameEntry(&names_, name)) {
      CError_Error(ErrorCode::MemberRedefined, name);
      return false;
    }
    CScope_NewNameEntry(&names_, name);
    return true;
  }

  StructMember* Append(TypeRecord* type, NameEntry* name, Qualifiers qualifiers) {
    StructMember* member = permanentPool.Copy(StructMember{nullptr, type, name, 0, qualifiers});
    *end_ = member;
    end_ = &member->next;
    return member;
  }

  void AddUnnamed(TypeRecord* type) {
    auto* inner = type->TryAs<StructType>();
    if (!inner || gOptions.ANSI_strict) return CError_Error(ErrorCode::IllegalTagDefinition);
    // A structure that is incomplete or empty contributes nothing.
    if (!inner->members) return;
    for (const StructMember* member = inner->members; member; member = member->next) {
      // The inner names share the outer structure's name set, so `struct { int a; }; int a;` is
      // reported as a redefinition. The structure is appended even after a clash.
      ClaimName(member->name);
    }
    // The null name tells FlattenMembers to put the members in place of the structure.
    Append(inner, nullptr, 0);
  }

  void AddNamed(const DeclInfo& decl) {
    if (!CDecl_CheckParameterType(decl.type) || decl.operatorToken) {
      return CError_Error(ErrorCode::IllegalTagDefinition);
    }
    if (!ClaimName(decl.name)) return;
    const StructMember* member = Append(decl.type, decl.name, decl.qualifiers);
    if (browsing_) CBrowse_AddStructMember(member, decl.browseOffset, CPrep_TokenOffset());
  }

  bool browsing_;
  StructMember* first_ = nullptr;
  // Points into the parser itself until the first member arrives, so a parser must not be copied
  // or moved: the copy would append to the original's list.
  StructMember** end_ = &first_;
  NameSpace names_{};  // only as a set of the names that are taken
};

// members: member-declaration* | "@defs" '(' identifier ')'
// The structure stays incomplete until all of them are read, and for good after a bad one.
bool CDecl_ParseStructMembers(StructType* type, bool browsing) {
  if (gToken.code == Token::AtDefs) {
    CObjC_ParseDefs(type);
    return CParser_Require('}', ErrorCode::RightBraceExpected);
  }
  MemberListParser parser(browsing);
  while (gToken.code != '}') {
    if (!parser.ParseDeclaration()) return false;
  }
  type->members = parser.Members();
  CDecl_LayoutStruct(type);
  return true;
}

// struct-body: '{' members '}'
void ParseStructBody(const DeclInfo* decl, StructType* type) {
  CError_CheckNesting();
  // ParseTag reads this flag to refuse a second body for the same tag inside this one, where the
  // size is still 0.
  ScopedValue beingDefined(type->isBeingDefined, true);
  const bool browsing = CDecl_IsBrowsed(decl);
  BrowseSaveSlot browseSlot;
  if (browsing) CBrowse_BeginStruct(*decl, type, browseSlot);

  CPrep_NextToken();
  const bool isClosed = CDecl_ParseStructMembers(type, browsing);
  // The browse record is closed on both paths, with -1 in place of an end offset after an error.
  if (browsing) CBrowse_EndStruct(isClosed ? CPrep_TokenOffset() : -1, browseSlot);
  // After an error the token at which parsing stopped is left for the caller to deal with.
  if (isClosed) CPrep_NextToken();
}

// A tag first met in a prototype would otherwise land in the prototype's own scope.
NameSpace* ScopeForNewTags() { return gParser.inPrototype ? gGlobalNameSpace : gScope.nameSpace; }

// The type that the current identifier stands for; reads the token after it. Before a body it is a
// structure that may still be defined.
TypeRecord* ParseTag(TypeRecord* visible, bool isUnion) {
  NameEntry* name = gToken.name;
  const bool defines = CPrep_NextToken() == '{';
  TypeRecord* type = visible;
  // A body or a lone `struct S;` concerns the current scope only, so it can hide an outer S. Any
  // other use takes the visible tag, and makes a new incomplete one if there is none.
  if (defines || gToken.code == ';') type = CScope_FindLocalTag(ScopeForNewTags(), name);
  if (!type) return CDecl_NewStructTag(name, isUnion);

  auto* earlier = type->TryAs<StructType>();
  // An earlier tag is reused if both are structures or both unions. When a body follows, it must
  // also be neither complete nor in the middle of its definition.
  if (earlier && earlier->isUnion == isUnion &&
      !(defines && (earlier->size != 0 || earlier->isBeingDefined))) {
    return earlier;
  }
  CError_Error(ErrorCode::TagRedefined, name);
  // The body is read into a fresh unnamed type, which leaves the earlier definition intact.
  return defines ? CDecl_NewStructTag(nullptr, isUnion) : type;
}

}  // namespace

void CDecl_ParseMemberDeclarator(MemberDeclarator* member) {
  // Each declarator starts from a copy of the specifiers, so in `int *p, n;` the pointer does not
  // carry over to n.
  member->declarator = member->specifiers;
  member->declarator.name = nullptr;
  member->declarator.operatorToken = 0;
  member->valid = ParseMemberDeclarator(&member->declarator);
}

StructType* CDecl_NewStructTag(NameEntry* name, bool isUnion) {
  StructType* type = CDecl_NewStructType(0, 1);
  type->name = name;
  type->isUnion = isUnion;
  // Without a name the type is entered in no scope and is reachable only through the declaration
  // that holds it.
  if (name) CScope_AddTag(ScopeForNewTags(), name, type);
  return type;
}

// struct-specifier: ("struct" | "union") (identifier struct-body? | struct-body)
void CDecl_ParseStructUnionSpecifier(DeclInfo* decl, bool isUnion) {
  const bool hasTag = gToken.code == Token::Identifier;
  TypeRecord* visible =
      hasTag && !gOptions.cplusplus ? CScope_LookupTag(gScope.nameSpace, gToken.name) : nullptr;
  if (gOptions.cplusplus || (visible && IsClass(visible))) {
    return CDecl_ParseClassSpecifier(decl, isUnion ? ClassKey::Union : ClassKey::Struct, true, 0);
  }

  if (hasTag) {
    decl->type = ParseTag(visible, isUnion);
  } else if (CParser_Require('{', ErrorCode::IllegalTagDefinition)) {
    decl->type = CDecl_NewStructTag(nullptr, isUnion);
  } else {
    decl->type = &TypeInt;
  }
  // The cast holds because ParseTag returns a structure whenever a brace follows; the int used
  // after an error is reached only when there is no brace.
  if (gToken.code == '{') ParseStructBody(decl, decl->type->As<StructType>());
}

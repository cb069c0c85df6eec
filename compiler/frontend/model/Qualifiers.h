// The qualifier word of declarations, objects, arguments and typedefs, and its small companions.
//
// Qualifiers live beside a type, because the records of basic types, enumerations, structures and
// classes are shared. Only a pointer, reference or member pointer carries its own.
#pragma once

#include <cstdint>

using Qualifiers = uint32_t;

constexpr Qualifiers kQualConst = 0x1;
constexpr Qualifiers kQualVolatile = 0x2;
constexpr Qualifiers kQualAsm = 0x4;
constexpr Qualifiers kQualPascal = 0x8;
constexpr Qualifiers kQualInline = 0x10;
constexpr Qualifiers kQualReference = 0x20;
constexpr Qualifiers kQualExplicit = 0x40;
constexpr Qualifiers kQualMutable = 0x80;
constexpr Qualifiers kQualVirtual = 0x100;
constexpr Qualifiers kQualFriend = 0x200;
constexpr Qualifiers kQualIn = 0x400;
constexpr Qualifiers kQualOut = 0x800;
constexpr Qualifiers kQualInOut = 0x1000;
constexpr Qualifiers kQualByCopy = 0x2000;
constexpr Qualifiers kQualByRef = 0x4000;
constexpr Qualifiers kQualOneWay = 0x8000;
// A data object with a known constant value, or a defined static member.
constexpr Qualifiers kQualHasValue = 0x10000;
// Emitted by every unit that needs it, yet without internal linkage.
constexpr Qualifiers kQualMultiplyDefinable = 0x20000;
// On an object: the mark of #pragma overload.
constexpr Qualifiers kQualOverload = 0x40000;
// On a structure member: taken over from an unnamed structure or union, and not its first member.
constexpr Qualifiers kQualTakenOver = 0x40000;
// The name is mangled.
constexpr Qualifiers kQualCppLinkage = 0x80000;
// On a pointer: it carries an Objective-C protocol list.
constexpr Qualifiers kQualHasProtocols = 0x100000;
// On a function: declared `static`, which keeps it in its unit also when it is inline.
constexpr Qualifiers kQualDeclaredStatic = 0x200000;
constexpr Qualifiers kQualCdecl = 0x04000000;
constexpr Qualifiers kQualDllExport = 0x08000000;
constexpr Qualifiers kQualDllImport = 0x10000000;
constexpr Qualifiers kQualFastcall = 0x20000000;
constexpr Qualifiers kQualStdcall = 0x40000000;
constexpr Qualifiers kQualThread = 0x80000000;

constexpr Qualifiers kQualCV = kQualConst | kQualVolatile;
constexpr Qualifiers kQualConventions = kQualCdecl | kQualFastcall | kQualStdcall;
constexpr Qualifiers kQualDll = kQualDllExport | kQualDllImport;

enum class StorageClass : uint8_t { None, Auto, Register, Static, Extern, Typedef, Mutable };

enum class Access : uint8_t { Public, Private, Protected, Inaccessible };

// The kinds of file that the tools take, and how a compiler tells them by their first bytes.
#pragma once

#include "common/support/ByteOrder.h"
#include "platform/kernel/FourCC.h"

constexpr type_code kFileKindText = FourCC("TEXT");
constexpr type_code kFileKindPrecompiledHeader = FourCC("KKCH");
constexpr type_code kFileKindApplication = FourCC("QAPP");

constexpr type_code kFileKindContainer = FourCC("KPLF");  // a PowerPC object or library
constexpr type_code kFileKindPef = FourCC("shlb");
constexpr type_code kFileKindStub = FourCC("stub");
constexpr type_code kFileKindXcoff = FourCC("XCOF");

constexpr type_code kFileKindCoffObject = FourCC("????");
constexpr type_code kFileKindArchive = FourCC("iLIB");
constexpr type_code kFileKindPeImage = FourCC("iDLL");

constexpr size_t kFileSignatureSize = 8;

// Gives the kind for a file's first kFileSignatureSize bytes. A shorter file is a text.
using FileKindTest = type_code (*)(ByteSpan signature);

type_code FileKind_ForPowerPC(ByteSpan signature);
type_code FileKind_ForX86(ByteSpan signature);

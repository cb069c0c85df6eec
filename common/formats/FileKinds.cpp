// The first bytes of each kind of input, for each family of tools.
#include "common/formats/FileKinds.h"

using namespace std::string_view_literals;

namespace {

struct Signature {
  std::string_view bytes;
  type_code kind;
};

constexpr Signature kPrecompiledHeader = {"\xCE\xFA\xEF\xBE", kFileKindPrecompiledHeader};

constexpr Signature kPowerPCSignatures[] = {
    {"KZOB", kFileKindContainer},
    {"Joy!", kFileKindPef},
    {"\x01\xDF", kFileKindXcoff},
    kPrecompiledHeader,
};

constexpr Signature kX86Signatures[] = {
    {"!<arch>", kFileKindArchive},
    {"PE\0"sv, kFileKindPeImage},
    {"\x4C\x01", kFileKindCoffObject},
    kPrecompiledHeader,
};

type_code Classify(ByteSpan start, std::span<const Signature> signatures) {
  if (start.size() < kFileSignatureSize) return kFileKindText;
  for (const Signature& signature : signatures) {
    if (AsText(start).starts_with(signature.bytes)) return signature.kind;
  }
  return kFileKindText;
}

}  // namespace

type_code FileKind_ForPowerPC(ByteSpan signature) {
  return Classify(signature, kPowerPCSignatures);
}

type_code FileKind_ForX86(ByteSpan signature) { return Classify(signature, kX86Signatures); }

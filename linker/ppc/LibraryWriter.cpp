// All the inputs are read before the output is made, so a library can be one of its own inputs.
#include "linker/ppc/LibraryWriter.h"

#include "linker/ppc/objects/ObjConvert.h"

namespace {

// Reads all of a member, so that a damaged one is refused now and not at some later link.
ObjContainerHeader CheckMember(ByteSpan data, int depth) {
  if (ObjContainer_IsContainer(data)) {
    for (const ObjContainerMember& member : ObjConvert_ConvertContainer(data, depth)) {
      CheckMember(member.data, depth + 1);
    }
    return ObjContainer_ReadHeader(data);
  }
  const PowerObject object = ObjConvert_ConvertObject(data);
  if (object.hunks.back().kind != HunkKind::End) throw MalformedInput();
  return {.codeSize = object.header.codeSize,
          .dataSize = object.header.uninitializedSize + object.header.initializedSize};
}

}  // namespace

void LinkPPC_WriteLibrary(const LinkSettings& settings, std::span<LinkInput> inputs) {
  ObjContainerHeader totals;
  std::vector<ObjContainerMember> members;
  for (LinkInput& input : inputs) {
    const ByteSpan data = LinkPPC_LoadObjectData(input);
    const ObjContainerHeader sizes = CheckMember(data, /*depth=*/1);
    totals.codeSize += sizes.codeSize;
    totals.dataSize += sizes.dataSize;
    members.push_back(
        {input.file->modificationTime, input.LeafName(), input.FullName(settings), data});
  }
  LinkPPC_WriteFile(settings.outputFile, ObjContainer_Write(totals, members).Bytes(), kLibraryFile,
                    LinkMessage::CantWriteLibrary);
}

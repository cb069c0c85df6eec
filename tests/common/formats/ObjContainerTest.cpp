// The KZOB container with several members, and with damage.
#include "common/formats/ObjContainer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/support/ByteReader.h"

namespace {

const ObjContainerMember kMembers[] = {{7, "a.c", "/src/a.c", AsBytes("12345")},
                                       {8, "b", "/b", AsBytes("6")}};

TEST(ObjContainer, KeepsItsMembersAligned) {
  ByteBuffer bytes = ObjContainer_Write({.codeSize = 3}, kMembers);
  EXPECT_TRUE(ObjContainer_ReadHeader(bytes.Bytes()).IsKnown());
  std::vector<ObjContainerMember> members = ObjContainer_ReadMembers(bytes.Bytes());
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].data.data() - bytes.data, 88);
  EXPECT_EQ(members[1].data.data() - bytes.data, 96);
  EXPECT_EQ(members[1].path, "/b");
  EXPECT_EQ(AsText(members[1].data), "6");
}

// A writer that has the data at hand writes the heading and then the data.
TEST(ObjContainer, HeadingEndsWhereTheFirstMemberBegins) {
  ByteBuffer whole = ObjContainer_Write({.codeSize = 3}, kMembers);
  ByteBuffer heading = ObjContainer_WriteHeading({.codeSize = 3}, kMembers);
  ASSERT_EQ(heading.size, 88u);
  EXPECT_TRUE(std::ranges::equal(heading.Bytes(), whole.Bytes().first(heading.size)));
  ByteBuffer empty = ObjContainer_WriteHeading({}, {});
  EXPECT_TRUE(std::ranges::equal(empty.Bytes(), ObjContainer_Write({}, {}).Bytes()));
}

TEST(ObjContainer, RefusesWhatPointsOutsideOrAtItself) {
  ByteBuffer bytes = ObjContainer_Write({}, kMembers);
  for (size_t size = 0; size < bytes.size; ++size) {
    EXPECT_THROW(ObjContainer_ReadMembers(bytes.Bytes().first(size)), MalformedInput);
  }
  constexpr size_t kFirstDataOffset = 40;
  ByteOrder_Store<uint32_t>(bytes.data + kFirstDataOffset, 0, Endian::Big);
  EXPECT_THROW(ObjContainer_ReadMembers(bytes.Bytes()), MalformedInput);
}

}  // namespace

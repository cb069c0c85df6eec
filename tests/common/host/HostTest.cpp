// Paths, the file cache, and the plug-in's side of contexts that no tool of the suite makes.
#include <gtest/gtest.h>

#include "common/host/CLFileOps.h"
#include "common/host/compiler/CLFileCache.h"
#include "common/host/plugin/PluginHost.h"
#include "common/host/plugin/PluginOperations.h"
#include "common/host/plugin/PluginParamBlock.h"

namespace {

TEST(Paths, AreResolvedOnTheText) {
  const std::pair<const char*, const char*> kCases[] = {{"/home/me/../y/./z.c", "/home/y/z.c"},
                                                        {"//a//b/", "/a/b"},
                                                        {"/a/../../b", "/b"},
                                                        {"/a/..", "/"},
                                                        {"/a/...", "/a/..."}};
  for (auto [path, normal] : kCases) EXPECT_EQ(CLFileOps_MakeFileSpec(path).spec.Path(), normal);

  EXPECT_TRUE(CLFileOps_ResolvePath("/").isDirectory);
  EXPECT_EQ(CLFileOps_ResolvePath("/no such file").status, QO_ENTRY_NOT_FOUND);
  EXPECT_EQ(CLFileOps_DirectoryName("/a.c"), "/");

  std::string longest;
  while (longest.size() < kMaxPathLength) longest += "/abcd";
  EXPECT_EQ(CLFileOps_MakeFileSpec(longest).spec.Path(), longest);
  EXPECT_TRUE(CLFileOps_MakeFileSpec(longest + "e").TooLong());
}

TEST(FileTypes, AreAlsoKnownReversed) {
  EXPECT_TRUE(CLFileOps_FileTypeFor(FourCC("QAPP")).executable);
  EXPECT_STREQ(CLFileOps_FileTypeFor(FourCC("HCKK")).mimeType, "application/x-kz-dump");
  EXPECT_STREQ(CLFileOps_FileTypeFor(0).mimeType, "application/octet-stream");
}

TEST(FileCache, DropsOnlyUnusedTextsAndTheOldestFirst) {
  auto add = [](const char* path) {
    MemHandle text = CLHandle_New(kFileCacheBudget * 2 / 5);
    CLFileCache_Add(FileSpec(path), text);
    return text;
  };
  MemHandle a = add("/a");
  MemHandle b = add("/b");
  CLFileCache_Release(add("/c"));
  EXPECT_EQ(CLFileCache_Find(FileSpec("/c")), nullptr);

  EXPECT_EQ(CLFileCache_Find(FileSpec("/a")), a);
  for (MemHandle text : {a, a, b}) CLFileCache_Release(text);
  MemHandle d = add("/d");
  EXPECT_EQ(CLFileCache_Find(FileSpec("/b")), nullptr);
  EXPECT_EQ(CLFileCache_Find(FileSpec("/a")), a);
  EXPECT_EQ(CLFileCache_Find(FileSpec("/d")), d);
  CLFileCache_FreeAll();
}

TEST(PluginHost, ReleasesEachLoadOfATextOnce) {
  static OwnedHandle cached(CLHandle_NewCleared(4));
  static int releases;
  HostServiceTable services = {
      .findCachedFileText = [](auto&, const FileSpec&,
                               MemHandle& text) { return text = cached.get(), QO_OK; },
      .releaseCachedFileText = [](auto&, MemHandle) { return ++releases, QO_OK; },
      .findCachedPrecompiledHeader =
          [](auto&, const FileSpec& spec, MemHandle& contents) {
            contents = cached.get();
            return spec.Path() == "/dump" ? QO_OK : QO_ENTRY_NOT_FOUND;
          }};
  PluginParamBlock block;
  block.services = &services;
  block.sourceSpec = FileSpec("/a.c");
  releases = 0;

  FileText text;
  PluginHost_LoadFileText(block, FileSpec("/dump"), text);
  EXPECT_EQ(text.kind, TextKind::PrecompiledHeader);
  EXPECT_EQ(text.text.size(), 4u);
  for (int i = 0; i < 3; ++i) PluginHost_LoadFileText(block, FileSpec("/a.h"), text);
  EXPECT_EQ(text.text.size(), 3u);
  PluginHost_ReleaseFileText(block, text.text.data());
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(PluginHost_Finish(block, PluginStatus::Ok), 1);
  EXPECT_EQ(releases, 3);

  IncludeFileResult result;
  EXPECT_EQ(PluginHost_FindAndLoadInclude(block, std::string(256, 'n'), true, result),
            PluginStatus::NotFound);
}

TEST(PluginHost, TellsTheKindsOfContextApart) {
  PluginOperations operations = {.checkUserBreak = [](auto&) { return PluginStatus::UserBreak; }};
  PluginToolOperations toolOperations = {
      .reportProgress = [](auto&, int32_t lines) { return PluginStatus(lines); }};
  PluginContext context = {.request = PluginRequest::Initialize,
                           .version = kParamBlockVersion + 1,
                           .operations = &operations,
                           .toolOperations = &toolOperations};
  int32_t value;
  EXPECT_EQ(PluginHost_GetFileIndex(context, value), PluginStatus::Ok);
  context.request = PluginRequest::Compile;
  EXPECT_EQ(PluginHost_GetFileCount(context, value), PluginStatus::BadParameter);
  EXPECT_EQ(PluginHost_CheckUserBreak(context), PluginStatus::BadParameter);

  context.signature = kNewerHostSignature;
  EXPECT_EQ(PluginHost_CheckUserBreak(context), PluginStatus::UserBreak);
  EXPECT_EQ(PluginHost_GetFileIndex(context, value), PluginStatus::NotAToolContext);
  EXPECT_EQ(PluginHost_ReportProgress(context, 9), PluginStatus::NotAToolContext);

  context.kind = kLinkerContextKind;
  EXPECT_EQ(PluginHost_ReportProgress(context, 9), PluginStatus::NotOffered);
  EXPECT_EQ(PluginHost_Finish(context, PluginStatus::Failed), 2);
}

}  // namespace

// The file lines of the stages other than compiling: a file that is kept but never built, a
// source that is precompiled before the compile stage, a library of the link stage, and a file
// processed after the link. Each is stored like a source file line, under its own block tag, and
// changes only what its stage does differently.
#pragma once

#include "ide/app/project/SourceFileLine.h"

class KzIgnoreFileLine : public KzSourceFileLine {
 public:
  KzIgnoreFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                   KzProjectView* projectView, ProjectTargetRec* record, const char* name);
  KzIgnoreFileLine(KzSectionLine* group, KzProjectView* projectView, KzBlockFile* file,
                   uint32_t tag, int32_t version);

  void Draw(QoRect frame, QoRect update, QoView* view) override;
  bool MouseDown(QoRect frame, QoPoint where, bool selected, uint32_t modifiers,
                 uint32_t buttons) override;
  bool ClaimsClick(QoRect, QoPoint, bool, uint32_t, uint32_t) override { return false; }
  KzCompile* StartCompile(int32_t /*kind*/) override { return nullptr; }
  bool NeedsCompile() override { return false; }
  void RemoveObjects() override {}

 private:
  void SetUp();
};

class KzPCHFileLine : public KzSourceFileLine {
 public:
  KzPCHFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                KzProjectView* projectView, ProjectTargetRec* record, const char* name);
  KzPCHFileLine(KzSectionLine* group, KzProjectView* projectView, KzBlockFile* file, uint32_t tag,
                int32_t version);

  KzCompile* StartCompile(int32_t kind) override;
  bool NeedsCompile() override { return false; }
  bool NeedsPrecompile() override;
  void CompileDone(status_t status, int32_t codeSize, int32_t dataSize,
                   KzSourceFileList* dependencies) override;
  void RemoveObjects() override {}

  KzCompile* MakePrecompileJob();

 private:
  void SetUp();
};

class KzLibraryFileLine : public KzSourceFileLine {
 public:
  KzLibraryFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                    KzProjectView* projectView, ProjectTargetRec* record, const char* name);
  KzLibraryFileLine(KzSectionLine* group, KzProjectView* projectView, KzBlockFile* file,
                    uint32_t tag, int32_t version);

  void Draw(QoRect frame, QoRect update, QoView* view) override;
  bool MouseDown(QoRect frame, QoPoint where, bool selected, uint32_t modifiers,
                 uint32_t buttons) override;
  void Open() override;
  KzCompile* StartCompile(int32_t kind) override;
  // Refreshes the sizes of a touched library; libraries are never compiled.
  bool NeedsCompile() override;
  void RemoveObjects() override;

  // The totals of an object container's header; other files leave the sizes alone.
  void ReadLibrarySizes();

 private:
  void SetUp();
};

class KzPostLinkFileLine : public KzSourceFileLine {
 public:
  KzPostLinkFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                     KzProjectView* projectView, ProjectTargetRec* record, const char* name);
  KzPostLinkFileLine(KzSectionLine* group, KzProjectView* projectView, KzBlockFile* file,
                     uint32_t tag, int32_t version);

  KzCompile* StartCompile(int32_t kind) override;
  bool NeedsCompile() override { return false; }
  void RemoveObjects() override;

  KzCompile* MakePostLinkJob();
};

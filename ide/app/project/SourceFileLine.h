// A file row of the project: a source that the project builds. It refers to its file through the
// project's cache of KzSourceFile records, keeps the files that the source includes, the file's
// MIME type, its sizes, whether it must be rebuilt and when it was last compiled, and the browse
// data of that compile. It binds itself to the build commander's target record for its file, whose
// builder add-on turns it into tool jobs. The other file lines (FileLines.h) derive from it.
//
// Jobs run beside the window thread and book their results into the line while the window thread
// writes the project: a job's booking (sizes, last compile, dependencies, browse data) is made, and
// the line is written, under the project's "filelist" lock, so that a save holds one compile's
// results whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/SourceFile.h"
#include "platform/kernel/FourCC.h"

struct ProjectTargetRec;
class KzBuildCommander;
class KzPlugInBuilder;
class QoList;
struct ProjectFileRecord;
struct TargetRec;

// The block tags of the file lines, by class.
constexpr uint32_t kIgnoredLineTag = FourCC("IgFl");
constexpr uint32_t kPrecompileLineTag = FourCC("PreF");
constexpr uint32_t kSourceLineTag = FourCC("Fil1");
constexpr uint32_t kLibraryLineTag = FourCC("Link");
constexpr uint32_t kPostLinkLineTag = FourCC("PLnk");

// The block that a project file stores a file line in: 24 bytes, big-endian.
struct FileLineHeader {
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kOldSize = 12;  // 'PCHF', 'shlb' and 'File' of formats 0 to 2
  static constexpr uint32_t kCurrentFormat = 0x80000000;  // always set in the flags
  static constexpr uint32_t kTouched = 0x00000001;

  int32_t codeSize = 0;
  int32_t dataSize = 0;
  int32_t dependencyCount = 0;  // the reader counts the blocks instead
  int32_t reserved = 0;
  uint32_t flags = kCurrentFormat;
  uint32_t lastCompile = 0;  // seconds since 1970 UTC; 0 never

  template <class Visit>
  void Fields(Visit visit) {
    visit(codeSize), visit(dataSize), visit(dependencyCount), visit(reserved), visit(flags),
        visit(lastCompile);
  }
};

// What a definition search needs of a line, copied under "filelist", so that the search can run
// while the window thread changes or frees the line.
struct DefinitionSource {
  std::unique_ptr<KzSourceFile> file;  // null when the line has none
  std::vector<uint8_t> browseData;
};

class KzSourceFileLine : public KzProjectLine {
 public:
  // A file added to the project; the reference is made from the entry, named `name` or as the
  // entry is.
  KzSourceFileLine(const QoEntry* entry, bool systemTree, KzSectionLine* group,
                   KzProjectView* projectView, ProjectTargetRec* record, const char* name);
  // A line from the file line block that `file` has entered, of a project of `version`.
  KzSourceFileLine(KzSectionLine* group, KzProjectView* projectView, KzBlockFile* file,
                   uint32_t tag, int32_t version);
  ~KzSourceFileLine() override;

  void Draw(QoRect frame, QoRect update, QoView* view) override;
  bool MouseDown(QoRect frame, QoPoint where, bool selected, uint32_t modifiers,
                 uint32_t buttons) override;
  bool ClaimsClick(QoRect frame, QoPoint where, bool selected, uint32_t modifiers,
                   uint32_t buttons) override;
  void Open() override;
  KzCompile* StartCompile(int32_t kind) override;
  bool HasBuilder() override;
  status_t Write(KzBlockFile* file) override;
  void FillPopupMenu(QoMenu* menu) override;
  const char* Name() override;

  virtual bool NeedsCompile();
  virtual bool NeedsPrecompile() { return false; }
  // Books a finished job; `dependencies` is copied.
  virtual void CompileDone(status_t status, int32_t codeSize, int32_t dataSize,
                           KzSourceFileList* dependencies);
  // Marks the line to be built at the next make, also when a compile of it runs now.
  virtual void Touch();
  virtual void Untouch() { touched = false; }
  virtual void RemoveObjects();
  // Frees the browse data, and empties the dependencies when asked.
  virtual void ClearDependencies(bool emptyList);
  virtual void UpdateFileKind();

  // Set-up

  void Init();
  // The block of a project of format 2 or older, which `file` has entered.
  void ReadOldFormat(KzBlockFile* file, uint32_t tag);
  void FindTargetRecord(KzBuildCommander* commander);
  void SetTargetRecord(ProjectTargetRec* record);
  // Tells the message window that no target row covers the file.
  void ReportNoTargetRecord();
  // The build stage that the block tag gives: 'IgFl' 0, 'PreF' 1, 'Fil1' 2, 'Link' 3, 'PLnk' 4.
  int32_t StageOfTag() const;
  bool UsesFileCache();
  // Whether the file's target row says that it carries resources; no row, no resources.
  bool HasResources();
  void GetFileRecord(ProjectFileRecord* record);
  // Reads the file's MIME type, typing the file from the target rows when it has none; whether the
  // line's type changed.
  bool UpdateMimeType(const TargetRec* rows, int32_t count);
  void UpdateDependencies();
  // Appends a new entry_ref for each dependency that can be located; the caller owns them.
  void GetDependencyRefs(QoList* refs);
  // The folders of the file's path, on a context click.
  void ShowPathPopup(QoPoint where, uint32_t modifiers, uint32_t buttons, QoView* view);

  // Build jobs

  KzCompile* MakeJob(int32_t kind);
  // Has the window redraw the row ('UpLn').
  void PostUpdate();
  // The line takes data allocated with malloc when the job was a compile, and frees it otherwise.
  void SetBrowseData(void* data, int32_t size);
  bool NeedsBuild(int32_t kind, int32_t argument);
  // Whether one dependency's time is not older than `time`, or can't be read.
  bool DependencyNotOlder(FileTime time);
  bool ResourcesChanged();
  void MarkBuilt();
  int32_t BuilderParseOutput(const char* text, QoList* messages);
  status_t BuilderFileRequest(int32_t* codeSize, int32_t* dataSize);
  // The builder's object files of the line, as strings allocated with malloc.
  void BuilderArguments(QoList* paths);
  // The builder add-on of the line's target record, or null.
  KzPlugInBuilder* Builder();

  // Definitions

  // Copies the file and the browse data under "filelist".
  DefinitionSource CopyDefinitionSource();
  // Appends an InfoStruct for each place where the browse data says the name is defined.
  void FindDefinition(const char* name, bool first, QoList* results);
  static void FindDefinition(const DefinitionSource& source, const char* name, bool first,
                             QoList* results);
  // Results at the functions of that name in the file's current text, or at `offset`.
  static void FindDefinitionInText(KzSourceFile* file, const char* name, bool scan, int32_t offset,
                                   QoList* results);
  // One result at `offset` of a text converted to newlines.
  static void AddDefinitionResult(const char* text, int32_t offset, const entry_ref* ref,
                                  const QoEntry* entry, QoList* results);

  KzSourceFile* file = nullptr;              // shared with the project's cache, which owns it
  ProjectTargetRec* targetRecord = nullptr;  // the build commander's
  uint32_t tag;
  int32_t fileKind = 0;  // ExtensionKind
  KzString mimeType;
  FileTime lastCompile = 0;  // when the last successful compile started; 0 never
  FileTime jobStart = 0;
  // Under "filelist": how often the line was touched, and how often when its job took its
  // arguments. A touch after that declared them out of date, and the job leaves the line touched.
  uint32_t touches = 0;
  uint32_t touchesAtJob = 0;
  int32_t jobKind = 0;  // ToolAction
  // Under "filelist": the browse data (malloc) and the dependencies, whose references are the
  // project's.
  void* browseData = nullptr;
  int32_t browseSize = 0;
  KzSourceFileList dependencies;
  // Set and read by the window, the build and the jobs alike.
  std::atomic<bool> touched = true;
  std::atomic<bool> compiling = false;

 protected:
  // The file's queries, under "filelist": the finder may bind the file meanwhile.
  bool GetFilePath(char* path);
  bool GetFileRef(entry_ref* ref, bool asAdded);
  FileTime FileModificationTime();
  // The source line's tests, shared with the lines of other stages.
  bool ChangedSince(FileTime time);
  bool ChangedSinceLastCompile();
  bool AskBuilder(int32_t kind, int32_t argument);
  void PostToWindow(uint32_t what);
  KzCompile* MakeToolJob(int32_t kind, int32_t stage, int32_t action);

  // Copies the list into the line's dependencies, under "filelist".
  void ReplaceDependencies(KzSourceFileList* dependencies);

 private:
  void ReadBlocks(KzBlockFile* file);
};

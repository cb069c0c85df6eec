// The project document. It is at once the list view of the project window, which shows a project's
// groups and files, and the object that holds everything a project is: its file lines in project
// order, its groups in display order, the cache of files that tools and editors look up by name,
// the access paths and their folders, the project's own settings records, the build commander and
// the project interface that add-ons see.
//
// Three lists must stay in step. The file lines hold every file of the project in the order it is
// written and linked; each group names the run of them that belongs to it (its first line and its
// count); and the display rows of the list view show every group followed, when it is open, by its
// files. A file of a closed group has no row.
//
// The view lives on the project window's thread. Tool threads, the finder, the build thread and the
// find-definition task read the file lines and the file cache under the locker "filelist"; where
// both are needed the window's lock comes first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ide/addons/KzProject.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/project/KzFileGetter.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/scripting/ScriptHandler.h"
#include "ide/app/services/Folders.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"
#include "ide/app/widgets/KzListView.h"
#include "platform/app/Locker.h"
#include "platform/storage/Directory.h"

class KzBlockFile;
class KzBuildCommander;
class KzFindDefinitionTask;
class KzFindDefinitionWindow;
class KzFindFilesThread;
class KzPlugInLinker;
class KzProjectLine;
class KzSectionLine;
class KzSourceFile;
class KzSourceFileLine;
class KzThread;
class QoBitmap;
class QoEntry;
class QoList;
class QoMenu;
class QoMessage;
class QoWindow;
struct BuilderRec;
struct ProjectFileRecord;
struct ProjectTargetRec;
struct SourceFileRecord;

class KzProjectView : public KzListView, public ScriptHandler, public KzFileGetter {
 public:
  // The project document, with its build commander and its offscreen twin.
  KzProjectView(QoRect frame, const char* name);
  // The offscreen twin that rows are drawn through: no build commander, no project interface and
  // no twin of its own. The flag only tells this constructor from the other.
  KzProjectView(QoRect frame, const char* name, bool offscreen);
  ~KzProjectView() override;

  // Drops dragged rows or files onto the list; false sounds the beep.
  virtual bool HandleDrop(QoMessage* message);

  // The document model

  void InitState();
  void SetProjectRef(const entry_ref* ref);
  void InitNewProject();
  void ResolveProjectPaths();
  void ProjectOpened();
  void ProjectSavedAs();
  void SetDebuggerEnabled(bool enabled);

  // 0 idle, 1 cancelling, others building.
  int32_t BuildState() const;
  bool IsBuildIdle() const;
  bool FindLine(const entry_ref* ref, KzProjectLine** line);
  bool FindLineByName(const char* name, KzProjectLine** line);
  // The file line at index, clamped to the list; null when the project has no files.
  KzProjectLine* FileAt(int32_t index) const;
  KzSectionLine* GroupOfRow(int32_t row) const;
  KzSectionLine* GroupLineAtRow(int32_t row) const;
  int32_t RowOfFile(int32_t index) const;
  // The file-line index where a file inserted at a display row of the group goes.
  int32_t FilePositionForRow(KzSectionLine* group, int32_t row) const;

  void ShowFileCount();
  void MarkDirty();
  void MarkDirtyAndSave();
  // Whether a change was marked since the window last asked; the window's own notice of it is
  // posted, and a window closed from another thread never reads what is still queued.
  bool TakeChanges() { return changed_.exchange(false); }
  bool HasChanges() const { return changed_.load(); }

  void MessageReceived(QoMessage* message) override;
  void AttachedToWindow() override;

  // Editing the list

  bool AddRefsAt(QoMessage* message, QoPoint where);
  bool AddFileEntry(QoEntry* file, QoPoint where);
  bool AddLinkEntry(QoEntry* link, QoPoint where);
  bool AddFolder(QoDirectory* folder, QoPoint where);
  bool AddEntryAtRow(QoEntry* file, int32_t row, ProjectTargetRec* record);
  status_t MakeLineForEntry(QoEntry* file, KzSectionLine* group, KzProjectLine** line,
                            KzString* text, ProjectTargetRec* record);
  KzProjectLine* NewLineForStage(QoEntry* file, KzSectionLine* group, ProjectTargetRec* record,
                                 const char* name);
  status_t AccessPathForFile(QoEntry* file, DirRec** folder);
  void ReportAddError(QoEntry* file, status_t status, KzString* text);
  void AddFiles(QoMessage* message);
  void AddFromTextWindow(QoMessage* message);
  void NotifyTextWindow(QoEntry* file);
  bool IsSystemFile(QoEntry* file);
  bool HasFileNamed(QoEntry* file);
  bool HasFile(QoEntry* file);
  // Notes the line's file among those of an add under way; the caller holds "filelist".
  void NoteFileAdded(KzProjectLine* line);

  void RemoveSelectedItems();
  void RemoveFileLine(KzProjectLine* line, bool notify);
  void RemoveGroup(KzSectionLine* group, bool notify);
  // A group whose last file left it: removed, unless it is the only group.
  void RemoveGroupLine(KzSectionLine* group);
  bool NewGroup();
  bool SplitGroupAt(int32_t row);
  void RenameGroup(QoMessage* message);

  void FileRenamed(QoMessage* message);
  void TouchFile(QoMessage* message);
  void FillFilePopup(const char* name, QoMenu* menu);
  void CheckLineKind(KzProjectLine* line);
  void CheckAllLineKinds();
  // The finder's step over the file lines, from its own thread.
  bool CheckNextLineKind(int32_t* index);

  // Building

  void DoBuildCommand(int32_t command);
  void DoFileCommand(QoMessage* message);
  void StopOperation();
  void RemoveObjects(int32_t command);
  // From the build thread: the selected lines that have a builder, each once.
  void CollectSelectedLines(QoList* lines, bool* usesFileCache);
  status_t CollectPrecompileArgs(BuilderRec* builders, QoList* args, ProjectFileRecord* file);
  status_t CollectCompileArgs(int32_t action, BuilderRec* builders, QoList* args,
                              ProjectFileRecord* file);
  status_t CollectPostLinkArgs(BuilderRec* builders, QoList* args, ProjectFileRecord* file);
  void RunBuildStep();
  void StopBuildStep();
  void NotifyPostLink(KzPlugInLinker* linker);
  // Before each pass of a build: the files' times are read anew, once a pass, when a tool has run
  // since the last pass or a new build has started.
  void ClearLineMarks();
  void DebuggerSettingChanged();
  bool CanRun();
  void UpdateLine(QoMessage* message);
  void FileCompiled(QoMessage* message);
  void InvalidateSizes(int32_t row, bool withMark);

  // Settings and the add-on interface

  void GetPrefs(QoMessage* settings);
  void SetPrefs(QoMessage* settings);
  void SetPlugInPrefs(QoMessage* settings, uint32_t flags);
  bool GetFileAt(ProjectFileRecord* record, int32_t index);
  bool GetFileAndObjectAt(ProjectFileRecord* record, QoList* objectFiles, int32_t index);
  // Marks every file line touched, so that the next make compiles everything.
  void TouchAllFiles();

  // Scripting

  status_t PerformScriptAction(QoMessage* message, QoMessage** reply, bool* deferred) override;
  status_t HandleScriptVerb(QoMessage* message, QoMessage** reply, bool* deferred);
  status_t CreateFileByScript(QoMessage* message, QoMessage* reply, int32_t index);
  status_t RemoveFileByScript(QoMessage* message, QoMessage* reply, KzProjectLine* line);
  status_t FindLineFromData(QoMessage* message, KzProjectLine** line);
  status_t AddEntryAtIndex(QoEntry* file, int32_t index);
  void CollectFileRefs(QoList* refs, int32_t kind);

  // File lookups for tools and windows

  // The include lookup of a tool: request {char name[256]; bool system}, reply {int32 status;
  // char path[256]}. A path too long for the reply is no answer.
  status_t FindFileByName(const void* request, void* reply, KzSourceFile** file,
                          bool* inSystemTree);
  KzSourceFile* FindFileForTool(const char* name, bool system);
  int64_t GetFileSize(const char* name, bool system) override;
  status_t GetFileText(char* buffer, int64_t* size, const char* name, bool system) override;
  bool FindFileRef(const char* name, bool system, entry_ref* ref, bool searchCache,
                   bool searchPaths);
  // The cache's record of a name, made when asked for and missing.
  KzSourceFile* FindSourceFile(const char* name, bool system, bool create);
  KzSourceFile* FindSourceFileFromRecord(const char* name, const SourceFileRecord* record);
  bool ReResolveFile(KzSourceFile* file);
  void ForgetFileLocation(const char* name);
  void ResetFilePaths();
  void StartFindFiles();
  // The finder's walk of the access-path folders.
  void LocateFiles(KzFindFilesThread* finder, VisitedNodes* visited);
  void LocateFilesInDirectories(KzFindFilesThread* finder, KzSourceFileList* byName,
                                QoList* withSlash, KzList<DirRec*>* folders, VisitedNodes* visited,
                                bool systemTree);
  void MultiFileSearchFiles(KzSourceFileList* files, int32_t kind);
  void StartFindDefinition(QoMessage* message);
  // The body of the find-definition task.
  void FindDefinition(const char* name, QoWindow* textWindow, KzThread* task);

  // Drawing

  // A new band bitmap at least this high, in which nothing is drawn yet.
  void ResizeOffscreen(float height);
  // Rows from this one on have changed, and are drawn again when they show.
  void RenderRowsFrom(int32_t row);
  void RenderRow(int32_t row);
  void RenderRowState(int32_t row, bool selected);
  void RenderInsertedRows(int32_t row, int32_t count, bool inserted);
  void CopyRowToScreen(int32_t row);
  void Draw(QoRect update) override;
  void FrameResized(float width, float height) override;
  void DrawSelectedRow(int32_t row, QoRect update) override;
  void DrawUnselectedRow(int32_t row, QoRect update) override;
  void DrawSelection() override;
  void InvalidateRow(int32_t row) override;
  void SelectRow(int32_t row, bool extend, bool select) override;
  void SelectRange(int32_t from, int32_t to, bool extend, bool select) override;
  void RemoveRows(int32_t row, int32_t count) override;
  void DrawItem(int32_t row, void* item, QoRect frame, QoRect update) override;
  void ShowDropLine(int32_t row);
  void HideDropLine();

  // Keyboard, mouse and drag and drop

  void KeyDown(const char* bytes, int32_t numBytes) override;
  int32_t FindRowByPrefix(const char* text) const;
  bool ClickItem(QoPoint where, int32_t row, int32_t modifiers, int32_t buttons) override;
  void InvokeRow(int32_t row) override;
  void ExpandOrCollapseGroup(uint32_t code);
  void StartDrag(QoPoint where, int32_t row) override;
  void MouseMoved(QoPoint where, uint32_t transit, const QoMessage* dragged) override;
  void Pulse() override;
  void DropRows(QoMessage* message, int32_t row);
  void MoveFiles(QoMessage* message, int32_t row, int32_t count);
  void MoveGroups(QoMessage* message, int32_t row, int32_t count);
  void MoveFilesAndGroups(QoMessage* message, int32_t row, int32_t count);
  int32_t GroupDropRow(int32_t row) const;
  void OpenCounterparts();
  void ShowInFileManager();

  // The project file

  // Writes the settings block and the groups into a block file open for writing; the first failing
  // status of the block file ends the writing and is returned.
  status_t WriteProjectFile(KzBlockFile* file);
  // Rebuilds the project from a block file open for reading, its outermost block entered. A file
  // that could not be opened, or is damaged or foreign, is reported once and keeps what was read.
  void ReadProjectFile(KzBlockFile* file);
  int32_t ReadSettingsBlock(KzBlockFile* file);
  void ApplyTargetRows();
  void UpgradeFromVersion0();
  void SendOldToolSettings(bool validate);
  // Whether the last read met a file that could not be opened, was cut short or held what no
  // project holds; such a project is not written until the user changes it.
  bool ReadWasDamaged() const { return damaged_; }

  // What the project holds

  KzList<KzProjectLine*>& FileLines() { return fileLines_; }
  const KzList<KzProjectLine*>& FileLines() const { return fileLines_; }
  KzList<KzSectionLine*>& Groups() { return groups_; }
  const KzList<KzSectionLine*>& Groups() const { return groups_; }
  // Guarded by FileListLock().
  KzSourceFileList& SourceFiles() { return sourceFiles_; }
  QoLocker& FileListLock() { return fileListLock_; }
  KzList<AccessPathData*>& ProjectPaths() { return projectPaths_; }
  KzList<AccessPathData*>& SystemPaths() { return systemPaths_; }
  KzList<DirRec*>& ProjectFolders() { return projectFolders_; }
  KzList<DirRec*>& SystemFolders() { return systemFolders_; }
  QoDirectory& ProjectFolder() { return projectFolder_; }
  KzBuildCommander* BuildCommander() const { return buildCommander_; }
  KzProject* ProjectInterface() const { return projectInterface_; }

  // The project's settings records, in host order.
  EditorPrefs& EditorRecord() { return editorPrefs_; }
  FontPrefs& FontRecord() { return fontPrefs_; }
  SyntaxPrefs& SyntaxRecord() { return syntaxPrefs_; }
  AccessPathsPrefs& AccessPathsRecord() { return accessPathsPrefs_; }
  Target& TargetRecord() { return target_; }
  // The target table's rows, as many as the Target record counts.
  TargetBlock& TargetRows() { return targetRows_; }
  PrivatePrefs& PrivateRecord() { return privatePrefs_; }
  BuildExtrasPrefs& BuildExtrasRecord() { return buildExtrasPrefs_; }
  // The file sets of the find window, opaque bytes; null when the project has none.
  const uint8_t* FileSetData() const { return fileSetData_.get(); }
  int32_t FileSetSize() const { return fileSetSize_; }

 private:
  status_t ReportNameClash(QoEntry* file, KzProjectLine* existing, KzString* text);
  status_t ReportAlreadyAdded(QoEntry* file, KzString* text);

  // Where the files of one addition go: a group, a place in the file-line list, and a display row
  // (-1 in a closed group). Each file added moves the place and the row on.
  struct Insertion {
    KzSectionLine* group;
    int32_t position;
    int32_t row;
  };
  Insertion InsertionBelowRow(int32_t row);
  Insertion InsertionAtPoint(QoPoint where);
  bool InsertEntry(QoEntry* file, Insertion* at, ProjectTargetRec* record);
  void InsertLine(KzProjectLine* line, Insertion* at);
  bool AddLinkAt(QoEntry* link, Insertion* at);
  bool AddFolderAt(QoDirectory* folder, Insertion* at);
  // The project path for the folder of a file that no access path holds yet.
  status_t NewAccessPath(QoEntry* file, AccessPathData* record);
  void AddAccessPath(QoEntry* file, const AccessPathData& record);
  // A line out of the rows, its group and the file-line list; not deleted.
  void TakeOutLine(KzProjectLine* line);
  void FinishRemoval();

  // The band placed over the list's lines from top to bottom, and the rows there drawn.
  void RenderRowsIn(float top, float bottom);
  void PlaceBand(float top, float bottom);
  void RenderRowsBetween(float top, float bottom);
  float BandEnd() const;
  void DrawRowOffscreen(int32_t row, bool selected);
  void FinishOffscreen();
  void RenderChangedSelection(const std::vector<bool>& before);

  // Every file's time is read anew at its next question.
  void ForgetFileTimes();

  // The lines of a drag, each once and all of this project; false when any is not.
  bool DraggedLines(QoMessage* message, std::vector<KzProjectLine*>* lines) const;
  // A dragged file out of its row, its group and the file-line list; an emptied group stays.
  void SetAside(KzProjectLine* line, int32_t* insert);
  void PlaceFiles(const std::vector<KzProjectLine*>& lines, KzSectionLine* target, int32_t insert);
  void RemoveEmptiedGroups(const std::vector<KzSectionLine*>& emptied, KzSectionLine* keep);

  // The plain file that a scripting request's "data" names.
  status_t DataRef(QoMessage* message, entry_ref* ref);

  // Every record with its factory values; the target table without rows.
  void SetFactoryRecords();
  static void ClearAccessPaths(KzList<AccessPathData*>* paths);
  void QuitFindDefinitionWindow();
  // Posts to the window, when the view is in one.
  void PostToWindow(const QoMessage* message);
  void DrawAllRows();

  // Which blocks of the settings block were met.
  struct SettingsSeen {
    bool syntax = false;
    bool target = false;
    bool privatePrefs = false;
    bool warnings = false;
    bool processor = false;
    bool pef = false;
  };
  KzSectionLine* AppendGroup(KzSectionLine* group);
  void AppendReadLine(KzSourceFileLine* line, KzSectionLine* group);
  void ReadFontBlock(KzBlockFile* file, uint32_t length);
  void ReadFileSetBlock(KzBlockFile* file, uint32_t length);
  // False when the block holds no table.
  bool ReadTargetBlock(KzBlockFile* file);
  void ReadOldSettingsBlock(KzBlockFile* file, uint32_t tag, uint32_t length, SettingsSeen* seen);
  void FinishOldSettings(const SettingsSeen& seen, int32_t version);
  int32_t ConcurrentCompilesOfProjectPrefs() const;

  QoWindow* FrontTextWindow();
  static KzString WindowTitle(QoWindow* window);
  // Shows what a definition search found; the number of results handed to the message window.
  int32_t ReportDefinitions(QoList* results, QoWindow* textWindow);
  void ClearFindDefinitionTask(KzThread* task);

  KzList<KzProjectLine*> fileLines_{50};
  // While a drop or a folder adds files: the places of the project's files, taken once, so that
  // each file added is looked up in them rather than against every line.
  class AddingFiles;
  std::optional<std::set<std::tuple<int32_t, int64_t, std::string>>> filesBeingAddedTo_;
  KzList<KzSectionLine*> groups_{20};
  KzSourceFileList sourceFiles_{50, true};
  KzList<AccessPathData*> projectPaths_{20};
  KzList<AccessPathData*> systemPaths_{20};
  KzList<DirRec*> projectFolders_{20};
  KzList<DirRec*> systemFolders_{20};
  QoDirectory projectFolder_;
  KzFindFilesThread* finder_ = nullptr;
  KzFindDefinitionTask* findDefinitionTask_ = nullptr;
  KzFindDefinitionWindow* findDefinitionWindow_ = nullptr;
  KzBuildCommander* buildCommander_ = nullptr;
  KzProjectInterface* projectInterface_ = nullptr;
  int32_t width_ = 0;
  int32_t dropRow_ = -1;
  int64_t typeAheadDeadline_ = 0;
  bool typeAheadPending_ = false;
  KzString typeAheadText_;
  QoLocker fileListLock_;
  // The build and the count of started jobs at the last pass that read the files' times anew.
  struct PassStamp {
    uint32_t build = 0;
    uint32_t jobs = 0;
    bool operator==(const PassStamp&) const = default;
  };
  std::optional<PassStamp> passStamp_;

  EditorPrefs editorPrefs_{};
  FontPrefs fontPrefs_{};
  SyntaxPrefs syntaxPrefs_{};
  AccessPathsPrefs accessPathsPrefs_{};
  Target target_{};
  TargetBlock targetRows_;
  PrivatePrefs privatePrefs_{};
  BuildExtrasPrefs buildExtrasPrefs_{};

  // Read from projects of the oldest formats, for their upgrade.
  ProjectPrefs projectPrefs_{};
  LanguagePrefs languagePrefs_{};
  ProcessorPrefs processorPrefs_{};
  WarningsPrefs warningsPrefs_{};
  DisassemblerPrefs disassemblerPrefs_{};
  LinkerPrefs linkerPrefs_{};
  PEFPrefs pefPrefs_{};

  QoBitmap* offscreen_ = nullptr;
  KzProjectView* offscreenTwin_ = nullptr;
  // Where the bitmap's first line lies in the list, and the run of lines of the list that it shows
  // as they are now.
  float bandTop_ = 0;
  float drawnTop_ = 0;
  float drawnEnd_ = 0;

  // The find window's file sets, opaque to the project.
  std::unique_ptr<uint8_t[]> fileSetData_;
  int32_t fileSetSize_ = 0;

  // The last read met a damaged or foreign file; nothing marks the project dirty until a change.
  bool damaged_ = false;
  std::atomic<bool> changed_{false};
  // The access paths of the file being read were upgraded, so its objects are removed once it
  // has been read.
  bool compactAfterRead_ = false;
};

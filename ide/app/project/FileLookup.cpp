// Finding the project's files by name: for tools that ask for the files they include, for the
// project window, the multi-file search and the definition search. Every answer comes from the
// cache of KzSourceFile records when it can, so that a name found once is found again without a
// search of the disk; the cache and every walk of the file lines off the window thread are
// guarded by "filelist".
#include <cstring>
#include <string>
#include <typeinfo>

#include "ide/app/project/FindFilesThread.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/ProjectMessages.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/widgets/KzPathMenu.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/Alert.h"
#include "platform/interface/Window.h"

namespace {

// How long a worker waits in one go for a window that may be busy, before it asks whether it was
// cancelled or gives the window up.
constexpr bigtime_t kWindowLockWait = 100000;

// A tool's include request and the reply to it, as the tool port hands them over.
constexpr size_t kToolNameSize = 256;
struct IncludeRequest {
  char name[kToolNameSize];  // not always ended
  uint8_t system;            // asked for with angle brackets
};
struct IncludeReply {
  int32_t status;
  char path[kToolNameSize];
};

// Whether a window is still one of the application's. A window that has gone is never touched.
bool IsListedWindow(const QoWindow* window) {
  if (!window || !qo_app) return false;
  for (int32_t i = 0; i < qo_app->CountWindows(); ++i) {
    if (qo_app->WindowAt(i) == window) return true;
  }
  return false;
}

// The text window that shows a file, locked, or null. A window that stays busy is passed over, so
// a worker never waits on a window that may be waiting for it.
KzTextWindow* LockTextWindowFor(const entry_ref& ref) {
  if (!qo_app) return nullptr;
  for (int32_t i = 0; i < qo_app->CountWindows(); ++i) {
    QoWindow* window = qo_app->WindowAt(i);
    // Locking looks the window up first, so one that has just gone fails here.
    if (!window || window->LockWithTimeout(kWindowLockWait) != QO_OK) continue;
    auto* textWindow = dynamic_cast<KzTextWindow*>(window);
    if (textWindow && textWindow->IsWindowForRef(ref)) return textWindow;
    window->Unlock();
  }
  return nullptr;
}

// The name that an extension would follow: all before the last ".".
std::string WithoutExtension(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot ? std::string(name, dot - name) : std::string(name);
}

}  // namespace

// For tools

status_t KzProjectView::FindFileByName(const void* requestRecord, void* replyRecord,
                                       KzSourceFile** file, bool* inSystemTree) {
  const auto* request = static_cast<const IncludeRequest*>(requestRecord);
  auto* reply = static_cast<IncludeReply*>(replyRecord);
  // The name ends within its field whether the tool ended it or not.
  const std::string name(request->name, strnlen(request->name, kToolNameSize - 1));
  QoAutolock held(fileListLock_);
  const bool systemOnly = request->system && !accessPathsPrefs_.treatIncludesAsQuoted;

  KzSourceFile* found = nullptr;
  int32_t index;
  if (sourceFiles_.FindFile(name.c_str(), systemOnly, &index)) {
    found = sourceFiles_.ItemAt(index);
  } else {
    entry_ref ref;
    bool systemTree = false;
    bool located = !systemOnly && FindFileInDirectories(name.c_str(), &projectFolders_, &ref);
    if (!located) {
      located = FindFileInDirectories(name.c_str(), &systemFolders_, &ref);
      systemTree = true;
    }
    if (located) {
      // A file of the other tree than asked may have a record of its own already.
      if (systemTree != systemOnly && sourceFiles_.FindFile(name.c_str(), systemTree, &index)) {
        found = sourceFiles_.ItemAt(index);
      } else {
        found = new KzSourceFile(&ref, systemTree, true, name.c_str(), this);
        sourceFiles_.AddFileAt(found, index);
      }
    }
  }

  // A path that the reply can't hold whole is no path: the tool would open another file.
  char path[kSourcePathSize];
  if (!found || !found->Exists() || found->GetPath(path) != QO_OK) {
    reply->status = QO_FILE_NOT_FOUND;
    return QO_FILE_NOT_FOUND;
  }
  *file = found;
  *inSystemTree = found->systemTree;
  std::memcpy(reply->path, path, sizeof reply->path);
  reply->status = QO_OK;
  return QO_OK;
}

KzSourceFile* KzProjectView::FindFileForTool(const char* name, bool system) {
  IncludeRequest request = {};
  std::strncpy(request.name, name, sizeof request.name - 1);
  request.system = system;
  IncludeReply reply;
  KzSourceFile* file = nullptr;
  bool inSystemTree;
  return FindFileByName(&request, &reply, &file, &inSystemTree) == QO_OK ? file : nullptr;
}

int64_t KzProjectView::GetFileSize(const char* name, bool system) {
  KzSourceFile* file = FindFileForTool(name, system);
  if (!file) return -1;
  // Records stay in the cache while the project is open, but the finder may rebind them.
  QoAutolock held(fileListLock_);
  return file->GetSize();
}

status_t KzProjectView::GetFileText(char* buffer, int64_t* size, const char* name, bool system) {
  KzSourceFile* file = FindFileForTool(name, system);
  if (!file) return -1;
  entry_ref ref;
  status_t located;
  {
    QoAutolock held(fileListLock_);
    located = file->GetRef(&ref);
  }
  // What the user sees, unsaved changes and all, is what the tool compiles. A window's lock comes
  // before "filelist", so the window is asked without it.
  if (located == QO_OK) {
    if (KzTextWindow* window = LockTextWindowFor(ref)) {
      const status_t status = window->CopyTextForTool(buffer, size);
      window->Unlock();
      return status;
    }
  }
  QoAutolock held(fileListLock_);
  return file->ReadWholeFile(buffer, size);
}

// For the project window and the lines

bool KzProjectView::FindFileRef(const char* name, bool system, entry_ref* ref, bool searchCache,
                                bool searchPaths) {
  QoAutolock held(fileListLock_);
  int32_t index;
  if (searchCache && sourceFiles_.FindFile(name, system, &index)) {
    return sourceFiles_.ItemAt(index)->GetRef(ref) == QO_OK;
  }
  return searchPaths &&
         FindFileInDirectories(name, system ? &systemFolders_ : &projectFolders_, ref);
}

KzSourceFile* KzProjectView::FindSourceFile(const char* name, bool system, bool create) {
  QoAutolock held(fileListLock_);
  int32_t index;
  if (sourceFiles_.FindFile(name, system, &index)) return sourceFiles_.ItemAt(index);
  if (!create) return nullptr;
  SourceFileRecord record;
  record.systemTree = system;
  auto* file = new KzSourceFile(name, &record, this);
  sourceFiles_.AddFileAt(file, index);
  return file;
}

KzSourceFile* KzProjectView::FindSourceFileFromRecord(const char* name,
                                                      const SourceFileRecord* record) {
  QoAutolock held(fileListLock_);
  int32_t index;
  if (sourceFiles_.FindFile(name, record->systemTree, &index)) return sourceFiles_.ItemAt(index);
  auto* file = new KzSourceFile(name, record, this);
  sourceFiles_.AddFileAt(file, index);
  return file;
}

bool KzProjectView::ReResolveFile(KzSourceFile* file) {
  QoAutolock held(fileListLock_);
  const char* name = file->name.data;
  entry_ref ref;
  const bool lookInProject = !file->systemTree || accessPathsPrefs_.treatIncludesAsQuoted ||
                             file->kind == SourceKind::Unknown;
  const bool found = (lookInProject && FindFileInDirectories(name, &projectFolders_, &ref)) ||
                     FindFileInDirectories(name, &systemFolders_, &ref);
  if (found) file->SetRef(&ref, false);
  return found;
}

void KzProjectView::ForgetFileLocation(const char* name) {
  const std::string base = WithoutExtension(name);
  QoAutolock held(fileListLock_);
  int32_t index;
  if (sourceFiles_.FindFile(base.c_str(), true, &index) ||
      sourceFiles_.FindFile(base.c_str(), false, &index)) {
    sourceFiles_.ItemAt(index)->ForgetLocation();
  }
}

void KzProjectView::ResetFilePaths() {
  {
    QoAutolock held(fileListLock_);
    for (int32_t i = 0; i < sourceFiles_.CountItems(); ++i) {
      sourceFiles_.ItemAt(i)->ForgetLocation();
    }
  }
  StartFindFiles();
}

// The finder

void KzProjectView::StartFindFiles() {
  delete finder_;
  finder_ = new KzFindFilesThread(this);
  if (finder_->Run() < 0) {
    delete finder_;
    finder_ = nullptr;
  }
}

void KzProjectView::LocateFiles(KzFindFilesThread* finder, VisitedNodes* visited) {
  // The finder binds what it meets of a copy, so that each reference is looked for once; names
  // that are relative paths are looked up from each folder instead.
  KzSourceFileList byName(50, sourceFiles_.CaseSensitive());
  QoList withSlash(20);
  {
    QoAutolock held(fileListLock_);
    for (int32_t i = 0; i < sourceFiles_.CountItems(); ++i) {
      KzSourceFile* file = sourceFiles_.ItemAt(i);
      if (std::strchr(file->name.data, '/')) {
        withSlash.AddItem(file);
      } else {
        byName.AddItem(file);
      }
    }
  }
  LocateFilesInDirectories(finder, &byName, &withSlash, &projectFolders_, visited, false);
  LocateFilesInDirectories(finder, &byName, &withSlash, &systemFolders_, visited, true);
  QoMessage located(kFilesLocatedMessage);
  PostToWindow(&located);
}

void KzProjectView::LocateFilesInDirectories(KzFindFilesThread* finder, KzSourceFileList* byName,
                                             QoList* withSlash, KzList<DirRec*>* folders,
                                             VisitedNodes* visited, bool systemTree) {
  // The window thread may resolve the folders anew meanwhile, under "filelist": the list is
  // looked at only while that lock is held.
  for (int32_t i = 0; !finder->Cancelled(); ++i) {
    QoAutolock held(fileListLock_);
    if (i >= folders->CountItems()) break;
    DirRec* folder = folders->ItemAt(i);
    finder->SearchFolder(byName, withSlash, folder->folder, visited, folder->recursive, systemTree);
  }
}

// The multi-file search

void KzProjectView::MultiFileSearchFiles(KzSourceFileList* files, int32_t kind) {
  QoAutolock held(fileListLock_);
  auto copy = [files](const KzSourceFile* file) { files->AddFile(new KzSourceFile(*file)); };
  switch (kind) {
    case 0:
      // Sources only: not libraries, precompiled headers, ignored or post-link files.
      for (int32_t i = 0; i < fileLines_.CountItems(); ++i) {
        KzProjectLine* line = fileLines_.ItemAt(i);
        if (typeid(*line) == typeid(KzSourceFileLine)) {
          copy(static_cast<KzSourceFileLine*>(line)->file);
        }
      }
      break;
    case 1:
    case 2:
      for (int32_t i = 0; i < sourceFiles_.CountItems(); ++i) {
        const KzSourceFile* file = sourceFiles_.ItemAt(i);
        if (file->kind == SourceKind::Plain && file->systemTree == (kind == 2)) copy(file);
      }
      break;
    default: break;
  }
}

// Find Definition

void KzProjectView::StartFindDefinition(QoMessage* message) {
  const char* text;
  if (message->FindString("Text", &text) != QO_OK) return;
  if (*text == '\0') {
    if (findDefinitionWindow_) {
      const QoAutolock held(findDefinitionWindow_);
      findDefinitionWindow_->Activate();
    } else {
      findDefinitionWindow_ = new KzFindDefinitionWindow(Window());
      findDefinitionWindow_->Show();
    }
    return;
  }
  if (findDefinitionTask_) return;  // one search at a time
  void* textWindow = nullptr;
  message->FindPointer("TextWindow", &textWindow);
  findDefinitionTask_ = new KzFindDefinitionTask(text, this, static_cast<QoWindow*>(textWindow));
  if (findDefinitionTask_->Run() < 0) {
    delete findDefinitionTask_;
    findDefinitionTask_ = nullptr;
  }
}

void KzProjectView::FindDefinition(const char* name, QoWindow* textWindow, KzThread* task) {
  if (!textWindow) textWindow = FrontTextWindow();
  QoList results(20);

  // The file of the asking window first, statics included; the line and its browse data are
  // copied under the lock, as the window thread may change or free them while the search runs.
  // The search itself runs without the lock: it locks the windows to read their texts.
  KzSourceFileLine* asking = nullptr;
  if (KzString title = WindowTitle(textWindow); title.length > 0) {
    DefinitionSource source;
    {
      QoAutolock held(fileListLock_);
      KzProjectLine* line;
      if (FindLineByName(title.data, &line)) {
        asking = static_cast<KzSourceFileLine*>(line);
        source = asking->CopyDefinitionSource();
      }
    }
    if (asking) KzSourceFileLine::FindDefinition(source, name, true, &results);
  }
  for (int32_t i = 0; !task->Cancelled(); ++i) {
    DefinitionSource source;
    {
      QoAutolock held(fileListLock_);
      if (i >= fileLines_.CountItems()) break;
      auto* line = static_cast<KzSourceFileLine*>(fileLines_.ItemAt(i));
      if (line == asking) continue;
      source = line->CopyDefinitionSource();
    }
    KzSourceFileLine::FindDefinition(source, name, false, &results);
  }

  int32_t posted = 0;
  if (!task->Cancelled()) posted = ReportDefinitions(&results, textWindow);
  // What was posted belongs to its receiver now, with the references it holds.
  for (int32_t i = 0; i < results.CountItems(); ++i) {
    auto* info = static_cast<InfoStruct*>(results.ItemAt(i));
    if (i >= posted) delete info->ref;
    delete info;
  }
  ClearFindDefinitionTask(task);
}

QoWindow* KzProjectView::FrontTextWindow() {
  if (!qo_app) return nullptr;
  for (int32_t i = qo_app->CountWindows() - 1; i >= 0; --i) {
    QoWindow* window = qo_app->WindowAt(i);
    if (!window || window->LockWithTimeout(kWindowLockWait) != QO_OK) continue;
    const bool front = dynamic_cast<KzTextWindow*>(window) && window->IsActive();
    window->Unlock();
    if (front) return window;
  }
  return nullptr;
}

KzString KzProjectView::WindowTitle(QoWindow* window) {
  if (!IsListedWindow(window) || window->LockWithTimeout(kWindowLockWait) != QO_OK) {
    return KzString();
  }
  KzString title(window->Title().c_str());
  window->Unlock();
  return title;
}

int32_t KzProjectView::ReportDefinitions(QoList* results, QoWindow* textWindow) {
  const int32_t count = results->CountItems();
  if (count > 0 && IsListedWindow(textWindow) &&
      textWindow->LockWithTimeout(kWindowLockWait) == QO_OK) {
    if (auto* window = dynamic_cast<KzTextWindow*>(textWindow)) window->PushGoBackPosition();
    textWindow->Unlock();
  }
  if (count == 0) {
    beep();
    return 0;
  }
  if (count == 1) {
    // The application opens the file at the definition.
    auto* info = static_cast<InfoStruct*>(results->ItemAt(0));
    QoMessage open(kOpenFileMessage);
    if (info->ref) open.AddRef("refs", info->ref);
    open.AddData("Token", kPositionTokenType, &info->token, sizeof info->token);
    QoApplication::Messenger().SendMessage(&open);
    return 0;
  }
  KzMessageWindow* messages = KzMessageWindow::Instance();
  if (!messages) return 0;
  KzMessageWindow::ClearMessages(kMessageKindInfo, false);
  KzMessageWindow::HideMessages(kMessageKindErrorsAndWarnings, false);
  // A result that doesn't reach the window, which may have gone meanwhile, keeps its reference
  // for the caller to free, and so does every one after it.
  int32_t posted = 0;
  while (posted < count) {
    QoMessage add(kAddDefinitionMessages);
    add.AddData("InfoStruct", kInfoStructType, results->ItemAt(posted), sizeof(InfoStruct));
    if (messages->PostMessage(&add) != QO_OK) break;
    ++posted;
  }
  if (posted > 0) messages->PostMessage(kShowAndActivate);
  return posted;
}

void KzProjectView::ClearFindDefinitionTask(KzThread* task) {
  // The window's lock guards the field. Whoever cancels the task holds that lock, or the window
  // has gone and the view goes with it: either way the one who cancels deletes the task, so a
  // task that can't clear the field waits for that rather than leave the view a deleted task.
  QoWindow* window = Window();
  while (!task->Cancelled()) {
    if (!window) {
      snooze(kWindowLockWait);
      continue;
    }
    const status_t status = window->LockWithTimeout(kWindowLockWait);
    if (status == QO_OK) {
      if (static_cast<KzThread*>(findDefinitionTask_) == task) findDefinitionTask_ = nullptr;
      window->Unlock();
      return;
    }
    if (status != QO_TIMED_OUT) window = nullptr;
  }
}

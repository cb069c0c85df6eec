// The find window's files: the project's sources and headers, the files that the user adds, the
// combined list that the search walks, the file sets, and the current project coming and going.
//
// A file is one KzSourceFile in its category list; the combined list shows and searches the same
// objects, at most one of each leaf name, so that a category frees exactly its own files.
#include <cstring>
#include <string>

#include "ide/app/project/SourceFile.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/editor/find/FileSets.h"
#include "ide/editor/find/FindEngine.h"
#include "ide/editor/find/MultiFileListView.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Menu.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/NodeInfo.h"

namespace {

// The kind goes to the project window's MultiFileSearchFiles together with the list to fill, so
// each kind must stay paired with its own category in ToggleProjectFiles.
constexpr int32_t kSourceKind = 0;
constexpr int32_t kProjectHeaderKind = 1;
constexpr int32_t kSystemHeaderKind = 2;

// Deletes the files and empties the list, so no dangling pointers stay in it. The combined list
// shares these objects, so callers take them out of there first.
void FreeFiles(KzSourceFileList* list) {
  for (int32_t i = 0; i < list->CountItems(); i++) delete list->ItemAt(i);
  list->MakeEmpty();
}

// Whether a file of a dropped folder is text: by its type, or by the type that its name gives it
// when it has none.
bool IsTextFile(QoEntry* entry) {
  QoNode node(entry);
  std::string type;
  // A type that can't be read and one that reads as empty are handled alike: both fall through to
  // the name.
  if (QoNodeInfo(&node).GetType(&type) == QO_OK && !type.empty()) {
    return MimeKindOfType(type.c_str()) == kDocumentText;
  }
  // The order matters: the type is first set from the name, then the entry is asked for its kind.
  // A name that gives no type ends the test, and the file is not text.
  return SetFileTypeFromEntryName(entry) && MimeKindOfEntry(entry) == kDocumentText;
}

}  // namespace

// When a leaf name is not yet present, FindFile leaves in index the place where the file belongs.
// A file whose name is already taken stays in its category list only, which still owns it.
void KzFindWindow::MergeIntoCombinedList(KzSourceFileList* list) {
  for (int32_t i = 0; i < list->CountItems(); i++) {
    KzSourceFile* file = list->ItemAt(i);
    int32_t index;
    if (!combined_->FindFile(file->name.data, file->systemTree, &index)) {
      combined_->AddFileAt(file, index);
    }
  }
}

// Takes the files out of the combined list before any are freed, so that list never points at a
// deleted file. With freeFiles false the category keeps its files, ready to be merged again or
// freed later.
void KzFindWindow::RemoveFromCombinedList(KzSourceFileList* list, bool freeFiles) {
  for (int32_t i = 0; i < list->CountItems(); i++) combined_->RemoveItem(list->ItemAt(i));
  if (freeFiles) FreeFiles(list);
}

// Rebuilds the rows so that row i shows item i of the combined list. Call it after the combined
// list changes.
void KzFindWindow::RefreshFileList() {
  fileList_->RemoveRows(0, fileList_->CountRows());
  for (int32_t i = 0; i < combined_->CountItems(); i++) {
    fileList_->InsertRows(i, combined_->ItemAt(i), 0);
  }
  ResetMultiFileSearch();
  // With no files left there is nothing to save as a set.
  if (combined_->CountItems() == 0) CloseSaveWindow();
}

// Brings one category in line with its check box. Any code other than the two tested here counts
// as project headers.
void KzFindWindow::ToggleProjectFiles(uint32_t code) {
  struct Category {
    QoCheckBox* box;
    bool* state;
    KzSourceFileList* list;
    int32_t kind;
  };
  const Category category =
      code == FourCC("Srcs") ? Category{sourcesBox_, &useSources_, sources_.get(), kSourceKind}
      : code == FourCC("SyHd")
          ? Category{systemHeadersBox_, &useSystemHeaders_, systemHeaders_.get(), kSystemHeaderKind}
          : Category{projectHeadersBox_, &useProjectHeaders_, projectHeaders_.get(),
                     kProjectHeaderKind};
  const bool on = category.box->Value() == QO_CONTROL_ON;
  // The stored state tells a real change from a repeated message, so an unchanged box doesn't
  // collect the files again.
  if (on == *category.state) return;
  *category.state = on;
  if (on && project_) {
    // Frees what the category already holds before the project window fills it, or the same files
    // would be listed twice.
    RemoveFromCombinedList(category.list, true);
    static_cast<KzProjectWindow*>(project_)->MultiFileSearchFiles(category.list, category.kind);
    MergeIntoCombinedList(category.list);
  } else if (!on) {
    RemoveFromCombinedList(category.list, true);
  }
  RefreshFileList();
}

// Files dropped directly are taken whatever their type, while those found in a folder must be
// text. Folders inside a folder are skipped, since only plain files pass the test.
void KzFindWindow::AddOtherFiles(QoMessage* message) {
  // The earlier files leave the combined list but are not freed; the merge below puts them back
  // along with the new ones.
  RemoveFromCombinedList(others_.get(), false);
  const int32_t before = others_->CountItems();
  entry_ref ref;
  for (int32_t i = 0; message->FindRef("refs", i, &ref) == QO_OK; i++) {
    QoEntry entry(&ref, true);
    if (entry.IsDirectory()) {
      QoDirectory folder(&entry);
      QoEntry inside;
      while (folder.GetNextEntry(&inside, true) == QO_OK) {
        if (inside.IsFile() && IsTextFile(&inside)) {
          others_->AddFile(new KzSourceFile(&inside, false, nullptr));
        }
      }
    } else if (entry.IsFile()) {
      others_->AddFile(new KzSourceFile(&entry, false, nullptr));
    }
  }
  MergeIntoCombinedList(others_.get());
  // Only a grown list needs new rows and a ticked box. If it held 3 files and the drop added none,
  // the count is still 3 and the rows stay as they are.
  if (others_->CountItems() > before) {
    RefreshFileList();
    otherBox_->SetValue(QO_CONTROL_ON);
    otherBox_->SetEnabled(settings_->multiFile);
  }
}

void KzFindWindow::RemoveSelectedFiles() {
  // Goes from the last row up, because removing a row shifts those below it: after row 5 goes,
  // rows 0 to 4 keep their numbers.
  for (int32_t row = fileList_->CountRows() - 1; row >= 0; row--) {
    if (!fileList_->IsRowSelected(row)) continue;
    auto* file = static_cast<KzSourceFile*>(fileList_->ItemAtRow(row));
    // Asking every list saves finding out which category owns the file. All the pointers, and the
    // row, must be gone before the delete.
    for (KzSourceFileList* list : {sources_.get(), systemHeaders_.get(), projectHeaders_.get(),
                                   others_.get(), combined_.get()}) {
      list->RemoveItem(file);
    }
    fileList_->RemoveRows(row, 1);
    delete file;
  }
  ResetMultiFileSearch();
  if (combined_->CountItems() == 0) CloseSaveWindow();
}

// The current project

void KzFindWindow::ProjectOpened(QoWindow* project) {
  project_ = project;
  // Runs even when project is null, so the multi-file state is applied again either way.
  if (settings_->multiFile) SetMultiFile(true);
  if (!project_) return;
  // A project without sets answers with the placeholder, which holds none.
  QoMessage settings(FourCC("SetD"));
  const uint8_t placeholder[KzFileSetList::kHeaderSize] = {};
  settings.AddData(kFileSetRecordName, FourCC("KZPr"), placeholder, sizeof placeholder);
  static_cast<KzProjectWindow*>(project_)->GetPrefs(&settings);
  const void* stream;
  ssize_t size;
  if (settings.FindData(kFileSetRecordName, FourCC("KZPr"), &stream, &size) == QO_OK) {
    // The stream belongs to the settings message, so it is handed over while that message is still
    // alive.
    fileSets_->SetProjectSets(static_cast<const uint8_t*>(stream), int32_t(size));
  }
  fileSets_->RebuildMenu(fileSetsMenu_, KzFileSetList::kFirstSetItem);
}

// Undoes what the project brought in, but leaves the user's own files in place. The search stops
// first, since it walks files that are about to go.
void KzFindWindow::ProjectClosed() {
  project_ = nullptr;
  engine_->StopMultiFind();
  for (KzSourceFileList* list : {sources_.get(), systemHeaders_.get(), projectHeaders_.get()}) {
    RemoveFromCombinedList(list, false);
  }
  // The rows are rebuilt between removal and freeing, so that the view never shows a deleted file.
  // That is why the loop above passes false and the freeing follows here.
  RefreshFileList();
  FreeFiles(sources_.get());
  FreeFiles(systemHeaders_.get());
  FreeFiles(projectHeaders_.get());
  for (QoCheckBox* box : {sourcesBox_, systemHeadersBox_, projectHeadersBox_}) {
    box->SetValue(QO_CONTROL_OFF);
  }
  useSources_ = useSystemHeaders_ = useProjectHeaders_ = false;
  SetMultiFile(settings_->multiFile);
  fileSets_->SetProjectSets(nullptr, 0);
  fileSets_->RebuildMenu(fileSetsMenu_, KzFileSetList::kFirstSetItem);
}

// File sets

void KzFindWindow::CloseSaveWindow() {
  if (!saveWindow_) return;
  KzSaveFileSetWindow* window = saveWindow_;
  // Forgets the window before asking it to quit, so a second call does nothing and a new save
  // request opens a new window.
  saveWindow_ = nullptr;
  window->PostMessage(QO_QUIT_REQUESTED);
}

void KzFindWindow::WriteProjectFileSets() {
  if (!project_) return;
  const std::vector<uint8_t> stream = fileSets_->WriteProjectSets();
  QoMessage settings(FourCC("SetD"));
  settings.AddData(kFileSetRecordName, FourCC("KZPr"), stream.data(), stream.size());
  static_cast<KzProjectWindow*>(project_)->SetPrefs(&settings);
}

// A save request comes in two forms: without a name it opens the save window or brings it forward,
// and with a name it stores the combined list as a set.
void KzFindWindow::HandleFileSetMessage(QoMessage* message) {
  switch (message->what) {
    case kSaveFileSet: {
      const char* name;
      if (message->FindString("File", &name) != QO_OK) {
        if (saveWindow_) {
          saveWindow_->Activate();
        } else {
          saveWindow_ = new KzSaveFileSetWindow(this, fileSetsMenu_, project_ != nullptr);
          saveWindow_->Show();
        }
        return;
      }
      bool isProject = false;
      message->FindBool("IsProjFile", &isProject);
      // If the project has closed in the meantime, the set is stored as one that doesn't belong to
      // a project.
      fileSets_->AddFileSet(name, isProject && project_, combined_.get());
      fileSets_->RebuildMenu(fileSetsMenu_, KzFileSetList::kFirstSetItem);
      saveWindow_ = nullptr;
      if (isProject) WriteProjectFileSets();
      return;
    }
    case kFileSetChosen: {
      void* source = nullptr;
      message->FindPointer("source", &source);
      auto* item = static_cast<QoMenuItem*>(source);
      if (!item) return;
      if (!optionHeld_) {
        LoadFileSet(item);
        return;
      }
      // The item is used only before the menu is rebuilt, because rebuilding replaces the set
      // items.
      if (fileSets_->RemoveSet(item->Label())) WriteProjectFileSets();
      fileSets_->RebuildMenu(fileSetsMenu_, KzFileSetList::kFirstSetItem);
      return;
    }
    case kSaveFileSetClosed: saveWindow_ = nullptr; return;
    default: return;  // "Remove a File Set" only shows that Option is held
  }
}

// Replaces all the files with those of the chosen set. If no set has the item's label, the lists
// end up empty and the boxes off.
void KzFindWindow::LoadFileSet(QoMenuItem* item) {
  // Must come before the freeing below, as the combined list shares those objects.
  combined_->MakeEmpty();
  for (KzSourceFileList* list :
       {sources_.get(), systemHeaders_.get(), projectHeaders_.get(), others_.get()}) {
    FreeFiles(list);
  }
  if (KzFileSet* set = fileSets_->FindSet(item->Label())) {
    for (const FileSetEntry& entry : set->Entries()) {
      const bool header = entry.flags & kFileSetHeader;
      // Both low bits must be set: flags of 3 give true, flags of 1 or 2 give false.
      const bool systemTree = (entry.flags & 3) == 3;
      // The leaf name is what follows the last slash, so "src/ui/Main.cpp" gives "Main.cpp"; a
      // path without a slash is used whole.
      const char* slash = strrchr(entry.path, '/');
      auto* file =
          new KzSourceFile(entry.path, systemTree, header, slash ? slash + 1 : entry.path, nullptr);
      int32_t index;
      combined_->FindFile(file->name.data, file->systemTree, &index);
      combined_->AddFileAt(file, index);
      // The first match wins: a file from outside the project goes to the others even if it is a
      // header, and the system tree is tested before plain headers.
      KzSourceFileList* list = entry.flags & kFileSetNoProject ? others_.get()
                               : systemTree                    ? systemHeaders_.get()
                               : header                        ? projectHeaders_.get()
                                                               : sources_.get();
      list->AddFile(file);
    }
  }
  // States and boxes are set together from what was loaded, so ToggleProjectFiles sees no change
  // until the user clicks.
  useSources_ = sources_->CountItems() > 0;
  useSystemHeaders_ = systemHeaders_->CountItems() > 0;
  useProjectHeaders_ = projectHeaders_->CountItems() > 0;
  sourcesBox_->SetValue(useSources_);
  systemHeadersBox_->SetValue(useSystemHeaders_);
  projectHeadersBox_->SetValue(useProjectHeaders_);
  const bool hasOthers = others_->CountItems() > 0;
  otherBox_->SetValue(hasOthers);
  otherBox_->SetEnabled(hasOthers && settings_->multiFile);
  RefreshFileList();
}

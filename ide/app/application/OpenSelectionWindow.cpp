// The "Open Selection" window, the tasks that find files by name, and the application's side of
// both: where a name is looked for, in which order, and how what is found gets opened.
#include "ide/app/application/OpenSelectionWindow.h"

#include <cstring>
#include <memory>
#include <string>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzAlert.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/storage/Entry.h"

namespace {

// Finds files by name and opens them. The window only sends the typed name to the application,
// which starts a thread for the search, so that neither has to wait for it. The thread calls back
// into the application's search methods, which pass a found file on as a message or lock the
// application before opening it. Each task reports its start when constructed and its end when it
// goes, and the two calls must stay paired.
constexpr QoRect kWindowFrame(0, 0, 280, 90);
constexpr rgb_color kBackground = {235, 235, 235, 255};
constexpr int32_t kMostNameBytes = 63;
constexpr int32_t kKeyContextGlobal = 1;

// Tried from left to right up to the null, which ends the loop in OpenCounterpart. The tables last
// as long as the program, so a task can keep a bare pointer to one.
constexpr const char* kHeaderExtensions[] = {"h", "hpp", "h++", "H", "HH", "hxx", "hh", nullptr};
constexpr const char* kSourceExtensions[] = {"c", "cp", "cpp", "c++", "cc", "C", "cxx", nullptr};

void Paint(QoView* view) {
  view->SetViewColor(kBackground);
  view->SetLowColor(kBackground);
}

// The message's entry_ref, or an empty one.
entry_ref RefField(const QoMessage* message, const char* name) {
  entry_ref ref;
  if (message->FindRef(name, &ref) != QO_OK) ref = entry_ref();
  return ref;
}

// An empty name marks a ref that was not given, which is what RefField returns then.
bool HasFile(const entry_ref& ref) { return !ref.name.empty(); }

}  // namespace

KzOpenSelectionWindow::KzOpenSelectionWindow()
    : QoWindow(kWindowFrame, "Open Selection", QO_TITLED_WINDOW,
               QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE) {
  BuildViews();
  CenterWindowOnScreen(this);
  AddCommonFilter(new KzTextKeyFilter(this, kKeyContextGlobal));
  LoadPrefs();
}

// Closing only hides the window and writes nothing; the extension is stored here, while the text
// view still exists, because the base class is destroyed after this body.
KzOpenSelectionWindow::~KzOpenSelectionWindow() { SavePrefs(); }

void KzOpenSelectionWindow::BuildViews() {
  auto* background = new QoView(Bounds(), "ourtopview", QO_FOLLOW_ALL, QO_WILL_DRAW);
  Paint(background);
  AddChild(background);

  auto* label = new QoStringView(QoRect(10, 12, 50, 28), "label", "Open:");
  Paint(label);
  background->AddChild(label);

  name_ = new KzTextView(QoRect(0, 0, 206, 15), "Name", QO_FOLLOW_ALL,
                         QO_WILL_DRAW | QO_PULSE_NEEDED | QO_NAVIGABLE);
  name_->SetMaxBytes(kMostNameBytes);
  name_->SetTarget(this);
  // Changes in the field come back to this window as messages, which turn the Open button on or
  // off.
  name_->SetMessage(new QoMessage(kTextChangedMessage));
  auto* box = new QoScrollView("box", name_, QO_FOLLOW_LEFT_TOP, 0, false, false, QO_FANCY_BORDER);
  box->MoveTo(56, 11);
  Paint(box);
  background->AddChild(box);

  systemTree_ =
      new QoCheckBox(QoRect(10, 36, 270, 52), "SysSearch", "Search only in the System Tree.",
                     new QoMessage(kOpenSelectionTree));
  systemTree_->SetTarget(QoMessenger(this));
  Paint(systemTree_);
  background->AddChild(systemTree_);

  auto* cancel = new QoButton(QoRect(110, 60, 190, 80), "Cancel", "Cancel",
                              new QoMessage(kOpenSelectionCancel));
  cancel->SetTarget(QoMessenger(this));
  Paint(cancel);
  background->AddChild(cancel);

  open_ = new QoButton(QoRect(200, 60, 270, 80), "Open", "Open", new QoMessage(kOpenSelectionOK));
  open_->SetTarget(QoMessenger(this));
  Paint(open_);
  background->AddChild(open_);
  SetDefaultButton(open_);

  name_->MakeFocus(true);
}

void KzOpenSelectionWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kTextChangedMessage: open_->SetEnabled(name_->TextLength() > 0); return;
    case kOpenSelectionOK: {
      QoMessage request(kOpenSelection);
      request.AddString("File", name_->Text());
      request.AddBool("Tree", systemTree_->Value() != 0);
      IDEApp::Messenger().SendMessage(&request);
      return;
    }
    case kOpenSelectionCancel: PostMessage(QO_QUIT_REQUESTED); return;
    case kOpenSelectionTree: return;
    default:
      if (!HandleWindowCommand(message, this)) QoWindow::MessageReceived(message);
  }
}

bool KzOpenSelectionWindow::QuitRequested() {
  IDEApp::Messenger().SendMessage(kOpenSelectionClosed);
  Hide();
  return false;
}

void KzOpenSelectionWindow::WindowActivated(bool active) {
  if (!active) return;
  // Typing replaces the base name and keeps the extension.
  const char* text = name_->Text();
  const char* dot = std::strrchr(text, '.');
  // The last dot counts: "parser.cpp" gets 0 to 6 selected and "a.b.cpp" 0 to 3. A name without a
  // dot is selected whole; for ".cpp" the range is empty, with the caret before the dot.
  name_->Select(0, dot ? int32_t(dot - text) : name_->TextLength());
  name_->MakeFocus(true);
  QoPoint where;
  uint32_t buttons;
  name_->GetMouse(&where, &buttons);
  if (!name_->Bounds().Contains(where)) set_cursor(QO_HAND_CURSOR);
}

void KzOpenSelectionWindow::LoadPrefs() {
  OpenSelectionPrefs prefs;
  if (!PrefsFileReadRecord(&prefs, kWindowRecordType)) OpenSelectionPrefsDefaults(&prefs);
  name_->SetText(prefs.lastExtension);
  name_->Select(0, 0);
  open_->SetEnabled(name_->TextLength() > 0);
}

void KzOpenSelectionWindow::SavePrefs() {
  OpenSelectionPrefs prefs{};
  const char* text = name_->Text();
  const char* dot = std::strrchr(text, '.');
  // Only the extension is kept: "parser.cpp" stores ".cpp", and a name without a dot stores an
  // empty text. `prefs` starts zeroed and the last byte is held back, so an extension that is cut
  // short still ends in a zero.
  std::strncpy(prefs.lastExtension, dot ? dot : "", sizeof prefs.lastExtension - 1);
  prefs.version = kSettingsVersion;
  PrefsFileWriteRecord(prefs, kWindowRecordType);
}

void KzOpenSelectionWindow::RemoveStoredPrefs() {
  PrefsFileRemove(OpenSelectionPrefs::kName, kWindowRecordType);
}

// Goes by the name alone, not by the file's contents. When the result is null, `isSource` is left
// as it was.
const char* const* CounterpartExtensions(const char* name, bool* isSource) {
  switch (FileKindOfName(name)) {
    case kKindCSource:
    case kKindCppSource: *isSource = true; return kHeaderExtensions;
    case kKindHeader: *isSource = false; return kSourceExtensions;
    default: return nullptr;
  }
}

KzOpenSelectionTask::KzOpenSelectionTask(const char* name, bool systemTree,
                                         const entry_ref& textRef)
    : KzThread("openselection", QO_NORMAL_PRIORITY),
      name_(name),
      systemTree_(systemTree),
      textRef_(textRef) {
  // Reported at construction, not when the thread starts, so the application knows of the task
  // before Run is called.
  IDEApp::Instance()->TaskStarted();
}

int32_t KzOpenSelectionTask::Execute() {
  IDEApp::Instance()->OpenSelection(name_.data, systemTree_, textRef_);
  return 0;
}

void KzOpenSelectionTask::LastCall() {
  IDEApp* app = IDEApp::Instance();
  // `app` is fetched beforehand because nothing of this object may be touched after the delete.
  // TaskEnded comes last, when the object is already gone.
  delete this;
  app->TaskEnded();
}

KzObelFeatureTask::KzObelFeatureTask(const char* name, const char* const* extensions, bool isSource,
                                     const entry_ref& textRef)
    : KzThread("obelfeature", QO_NORMAL_PRIORITY),
      name_(name),
      extensions_(extensions),
      textRef_(textRef),
      isSource_(isSource) {
  IDEApp::Instance()->TaskStarted();
}

int32_t KzObelFeatureTask::Execute() {
  IDEApp::Instance()->OpenCounterpart(name_.data, extensions_, isSource_, textRef_);
  return 0;
}

void KzObelFeatureTask::LastCall() {
  IDEApp* app = IDEApp::Instance();
  delete this;
  app->TaskEnded();
}

void IDEApp::StartOpenSelection(QoMessage* message) {
  const char* name = nullptr;
  if (message->FindString("File", &name) != QO_OK) {
    ShowOpenSelectionWindow();
    return;
  }
  auto* task =
      new KzOpenSelectionTask(name, message->GetBool("Tree", false), RefField(message, "TextRef"));
  // A task that never ran is gone, and has ended.
  if (task->Run() < 0) TaskEnded();
}

void IDEApp::ShowOpenSelectionWindow() {
  // Made on first use and then shown again, since QuitRequested keeps the object.
  if (!openSelectionWindow_) openSelectionWindow_ = new KzOpenSelectionWindow;
  ShowAndActivate(openSelectionWindow_);
}

void IDEApp::StartHeaderSourceSwitch(QoMessage* message) {
  const char* name = nullptr;
  if (message->FindString("File", &name) != QO_OK) return;
  bool isSource = false;
  const char* const* extensions = CounterpartExtensions(name, &isSource);
  if (!extensions) return;
  auto* task = new KzObelFeatureTask(name, extensions, isSource, RefField(message, "TextRef"));
  if (task->Run() < 0) TaskEnded();
}

bool IDEApp::FindAndOpenFile(const char* name, bool systemTree, const entry_ref& textRef,
                             bool openDirectly, bool searchProjectFiles, bool searchFolders) {
  entry_ref found;
  bool haveFound = false;
  KzProjectWindow* project = ProjectWindow();
  // An open project does its own searching, and only there does `systemTree` matter. If the
  // project can't be locked, neither branch runs. The application's search folders are used only
  // when there is no project.
  if (project && project->Lock()) {
    haveFound = project->FindFile(name, systemTree, &found, searchProjectFiles, searchFolders);
    project->Unlock();
  } else if (!project && searchFolders) {
    KzList<DirRec*> folders(20);
    settings_.CopySearchDirectories(&folders);
    haveFound = FindFileInDirectories(name, &folders, &found);
    EmptyDirectoryList(&folders, nullptr);
  }
  // The last resort is the folder of the text named by `textRef`, and only when folders may be
  // searched.
  if (!haveFound && searchFolders && HasFile(textRef)) {
    QoEntry text(&textRef);
    QoDirectory folder;
    QoEntry entry;
    if (text.GetParent(&folder) == QO_OK && FindFileEntry(&folder, name, &entry) == QO_OK) {
      haveFound = entry.GetRef(&found) == QO_OK;
    }
  }
  if (!haveFound) return false;
  if (openDirectly) {
    OpenRef(found, nullptr);
  } else {
    // The message brings the opening back to the application's own thread, through RefsReceived;
    // both tasks come this way. The true returned below then means that the file was found, not
    // that its window is open.
    QoMessage refs(QO_REFS_RECEIVED);
    refs.AddRef("refs", &found);
    Messenger().SendMessage(&refs);
  }
  return true;
}

void IDEApp::OpenSelection(const char* name, bool systemTree, const entry_ref& textRef) {
  if (FindAndOpenFile(name, systemTree, textRef, false, true, true)) return;
  // A search that began without the system tree gets a second try with it; one that began with it
  // is not repeated.
  if (!systemTree && FindAndOpenFile(name, true, textRef, false, true, true)) return;
  std::string text = std::string("Couldn't find the file “") + name + "”.";
  KzAlert(text.c_str()).Go();
}

void IDEApp::OpenCounterpart(const char* name, const char* const* extensions, bool isSource,
                             const entry_ref& textRef) {
  std::string base = name;
  size_t dot = base.rfind('.');
  // The dot stays in the base, so that an extension can simply be appended: "foo.cpp" gives "foo."
  // and then "foo.h". A name without a dot gets one.
  base = dot == std::string::npos ? base + "." : base.substr(0, dot + 1);
  // Tries all the extensions in one place before the next place is searched, so "foo.hxx" among
  // the project's files comes before "foo.h" in a search folder.
  auto candidates = [&](auto&& found) {
    for (const char* const* extension = extensions; *extension; ++extension) {
      if (found((base + *extension).c_str())) return true;
    }
    return false;
  };
  auto openFound = [&](QoEntry* entry) {
    // This runs on the task's thread, so the application is locked while the window is opened.
    // OpenTextWindow takes over the entry it is given, hence the copy on the heap. If the lock
    // fails nothing opens, though the search still counts as done.
    if (!Lock()) return;
    if (KzTextWindow* window = OpenTextWindow(new QoEntry(*entry), false)) window->Activate();
    Unlock();
  };
  if (candidates([&](const char* candidate) {
        return FindAndOpenFile(candidate, false, textRef, false, true, false);
      })) {
    return;
  }
  if (candidates([&](const char* candidate) {
        // Folders only this time. As searchFolders is set, the folder of `textRef` is tried here
        // for each candidate too.
        return FindAndOpenFile(candidate, false, textRef, false, false, true);
      })) {
    return;
  }
  if (candidates([&](const char* candidate) {
        QoDirectory ide;
        // Without an IDE directory each candidate fails here, and the search moves on to the next
        // place.
        if (!IDEDirectory()) return false;
        ide = *IDEDirectory();
        QoEntry entry;
        if (!FindFileInDirectoryTree(candidate, &ide, &entry)) return false;
        openFound(&entry);
        return true;
      })) {
    return;
  }
  if (HasFile(textRef) && candidates([&](const char* candidate) {
        QoEntry text(&textRef);
        QoDirectory folder;
        QoEntry entry;
        if (text.GetParent(&folder) != QO_OK ||
            FindFileEntry(&folder, candidate, &entry) != QO_OK) {
          return false;
        }
        openFound(&entry);
        return true;
      })) {
    return;
  }
  std::string text = std::string(isSource ? "Couldn't find header file for “"
                                          : "Couldn't find source file for “") +
                     name + "”.";
  KzAlert(text.c_str()).Go();
}

// The text window: its views and menus, its commands, the project notices, Go Back and the
// positions that other windows send it.
#include "ide/app/services/TextWindow.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/PositionToken.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/undo/TextUndoer.h"
#include "ide/editor/window/EditorWindows.h"
#include "ide/editor/window/WindowState.h"
#include "platform/app/Application.h"
#include "platform/display/Keys.h"
#include "platform/interface/Menu.h"
#include "platform/interface/PrintJob.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/storage/Entry.h"

namespace {

constexpr uint32_t kSaveReply = FourCC("SAVE");
constexpr uint32_t kSetLineEnds = FourCC("SetF");
constexpr uint32_t kToggleStyling = FourCC("SynC");
constexpr uint32_t kTouchFile = FourCC("Tuch");
constexpr uint32_t kRunAddOn = FourCC("eaon");
constexpr uint32_t kGoToLineClosed = FourCC("GTCo");
constexpr uint32_t kFileSaved = FourCC("FSav");
constexpr uint32_t kFindDefinitionRequest = FourCC("FDef");
constexpr uint32_t kOpenFileAt = FourCC("OpFi");
constexpr uint32_t kAddToProjectRequest = FourCC("AddP");
constexpr uint32_t kCompileFile = FourCC("CMPo");

const QoRect kUntitledFrame(70, 25, 640, 470);

// The application-wide state, under "savelock".
struct SaveState {
  QoLocker lock{"savelock"};
  // Owns its records, oldest first. PushGoBackPosition adds at the end and GoBack takes from the
  // end.
  KzList<InfoStruct*> goBack{20};
  bool rememberSelection = false;
};

SaveState& Saved() {
  // Not destroyed at exit, so a window that closes late can still use it.
  static SaveState* state = new SaveState;
  return *state;
}

// The find window, when the application has made it.
KzFindWindow* FindWindow() {
  if (!qo_app) return nullptr;
  for (int32_t i = 0; i < qo_app->CountWindows(); i++) {
    if (auto* find = dynamic_cast<KzFindWindow*>(qo_app->WindowAt(i))) return find;
  }
  return nullptr;
}

void SendToApp(QoMessage* message) {
  if (qo_app) qo_app->PostMessage(message);
}

// Runs the work with every hold of the calling thread on the window let go, and then takes them
// again: a window never waits for another window's lock while it holds its own, since that
// window's thread may be waiting for this one (for a file's text, say).
template <class Work>
void WithOwnLockLetGo(QoLooper* window, Work work) {
  // Locks can be nested, so the count is taken first: a window held twice is unlocked twice and
  // locked twice again. Other threads may change the window while the work runs, so what was read
  // from it earlier may be out of date afterwards.
  const int32_t held = window->CountLocks();
  for (int32_t i = 0; i < held; i++) window->Unlock();
  work();
  for (int32_t i = 0; i < held; i++) window->Lock();
}

}  // namespace

// Construction

KzTextWindow::KzTextWindow(const char* title)
    : QoWindow(kUntitledFrame.OffsetByCopy(10, 10), title, QO_DOCUMENT_WINDOW, 0) {
  // Makes the text view, so it must come before any font call. UseFactoryFont then fills docFont,
  // which UseFont(true) applies.
  InitWindow(title);
  UseFactoryFont();
  UseFont(true);
  WindowListAdd(this);
}

KzTextWindow::KzTextWindow(QoEntry* file, const char* title)
    : QoWindow(kUntitledFrame, title, QO_DOCUMENT_WINDOW, 0) {
  // Set before InitWindow, which reads the lock state from it. The window owns the entry from here
  // on and deletes it in its destructor.
  entry = file;
  InitWindow(title);
  ReadFile();
  if (!fileRead) {
    // A text that never came from the file must not be saved over it.
    writable = false;
    UpdateEditability();
  }
  textView->SetModified(false);
  ReadWindowState();
  UseFont(true);
  // Cleared after the font is applied, so that opening a file does not count as a change of its
  // font.
  fontChanged = false;
  SetDefaultDirectory(entry);
  WindowListAdd(this);
}

KzTextWindow::KzTextWindow(const char* title, const char* text, int32_t length)
    : QoWindow(kUntitledFrame.OffsetByCopy(10, 10), title, QO_DOCUMENT_WINDOW, 0) {
  InitWindow(title);
  UseFactoryFont();
  UseFont(true);
  // A negative length is taken as empty text.
  textView->SetText(text, std::max(length, 0));
  textView->RestyleAll();
  textView->Select(0, 0);
  // Comes after SetText, so that Undo can't take away the text the window was opened with.
  textView->ClearUndo();
  textView->SetModified(false);
  WindowListAdd(this);
}

void KzTextWindow::InitWindow(const char* title) {
  if (entry) {
    // The lock state is that of the file a link leads to, not of the link.
    const QoEntry file = FollowLinks(entry);
    lockState = GetFileLockState(&file);
  } else {
    // State 3 stands for a window without a file. It can be edited, although there is no file to
    // lock or unlock.
    lockState = 3;
  }
  writable = lockState == kFileWritable || lockState == 3;
  BuildViews(FileKindOfName(title));
  // Must follow BuildViews, since it works on the menu bar and the text view made there.
  if (!writable) UpdateEditability();
  SetTitle(title);
}

void KzTextWindow::BuildViews(int32_t kind) {
  const QoRect bounds = Bounds();
  menuBar = MakeTextWindowMenuBar(QoRect(0, 0, bounds.right, 25));
  AddChild(menuBar);
  // There is no empty Add-ons menu: BuildAddOnsMenu returns null when none are loaded.
  if (QoMenu* addOns = BuildAddOnsMenu()) menuBar->AddItem(addOns);
  const float top = 26;
  // Leaves 14 at the right and bottom for the scroll bars. In a new window 570 wide and 445 high,
  // the text runs to x = 556 and y = 431.
  const QoRect textFrame(0, top, bounds.right - 14, bounds.bottom - 14);
  textView = new KzIDETextView(textFrame, kind);
  AddChild(textView);
  auto* vertical =
      new QoScrollBar(QoRect(bounds.right - 13, top - 1, bounds.right + 1, bounds.bottom - 13),
                      "vert", textView, 0, 0, QO_VERTICAL);
  vertical->SetResizingMode(QO_FOLLOW_RIGHT | QO_FOLLOW_TOP_BOTTOM);
  // A page is the text's height less 14, so a strip of the old page stays in view: 391 of 405 in a
  // new window.
  vertical->SetSteps(14, textFrame.Height() - 14);
  AddChild(vertical);
  // Starts at x = 150 because the info strip takes up 0 to 149 in the same row.
  auto* horizontal =
      new QoScrollBar(QoRect(150, bounds.bottom - 13, bounds.right - 13, bounds.bottom + 1),
                      "horiz", textView, 0, 1000, QO_HORIZONTAL);
  horizontal->SetResizingMode(QO_FOLLOW_LEFT_RIGHT | QO_FOLLOW_BOTTOM);
  horizontal->SetSteps(10, 50);
  AddChild(horizontal);
  infoView =
      new KzTextInfoView(QoRect(0, bounds.bottom - 13, 149, bounds.bottom + 1), this, textView);
  AddChild(infoView);
  // These three go straight to the text view, which is why MessageReceived has no case for them.
  // Clear does go through the window.
  for (uint32_t command : {kCommandCut, kCommandCopy, kCommandPaste}) {
    if (QoMenuItem* item = menuBar->FindItem(command)) item->SetTarget(QoMessenger(textView));
  }
  undoItem = menuBar->FindItem(kCommandUndo);
  redoItem = menuBar->FindItem(kCommandRedo);
  windowMenu = nullptr;
  // The Window menu is found through one of its items. If that item is absent, windowMenu stays
  // null and MenusBeginning leaves the menu alone.
  if (QoMenuItem* item = menuBar->FindItem(kCommandMessageWindow)) windowMenu = item->Menu();
  AddCommonFilter(new KzWindowMenuFilter);
  AddCommonFilter(new KzKeyFilter(this, 2));
  SetSizeLimits(164, 1000, 164, 2000);
  SetZoomLimits(640, 1000);
  textView->MakeFocus(true);
}

KzTextWindow::~KzTextWindow() {
  // Comes first, while the views that hold the state still exist.
  WriteWindowState();
  CloseSavePanel();
  // The lock is taken before Quit. If Lock fails, there is no window left to quit.
  if (goToLineWindow && goToLineWindow->Lock()) goToLineWindow->Quit();
  goToLineWindow = nullptr;
  if (KzFindWindow* find = FindWindow()) {
    // Tells the find window that this pointer is about to become invalid, as earlier messages may
    // have given it the pointer.
    QoMessage closed(kFindTextWindowClosed);
    closed.AddPointer("TextWindow", this);
    find->PostMessage(&closed);
  }
  WindowListRemove(this);
  delete entry;
}

// Fonts and settings

void KzTextWindow::UseFactoryFont() {
  FontPrefsDefaults(&docFont);
  fontChanged = true;
}

void KzTextWindow::UseFont(bool document) {
  const FontPrefs& font = document ? docFont : defaultFont;
  // One byte longer than the stored fields and filled with zeros, so a name that uses its whole
  // field is still terminated.
  char family[sizeof font.family + 1] = {}, style[sizeof font.style + 1] = {};
  memcpy(family, font.family, sizeof font.family);
  memcpy(style, font.style, sizeof font.style);
  textView->SetFontAndTabs(family, style, font.size, font.tabSize, font.autoIndent != 0);
  // Remembers which of the two fonts is in use, so that SetPrefs and ToggleSyntaxStyling can apply
  // the same one again.
  useDocFont = document;
  textView->Invalidate();
}

void KzTextWindow::GetPrefs(QoMessage* settings) {
  const QoAutolock guard(this);
  // The message works as a request: the font is filled in only if the caller has already put data
  // of that name and type there.
  if (settings->HasData(FontPrefs::kName, kSettingsType)) {
    settings->ReplaceData(FontPrefs::kName, kSettingsType, 0, &docFont, sizeof docFont);
  }
}

// With document true the font belongs to this file and is written with its window state. With
// false it becomes the default font, as when kEditorColorsChanged arrives. Each of the three
// settings is optional, and one of the wrong size is ignored.
void KzTextWindow::SetPrefs(QoMessage* settings, bool document) {
  const QoAutolock guard(this);
  const void* data;
  ssize_t size;
  if (settings->FindData(FontPrefs::kName, kSettingsType, &data, &size) == QO_OK &&
      size == sizeof(FontPrefs)) {
    FontPrefs& target = document ? docFont : defaultFont;
    memcpy(&target, data, sizeof target);
    // The bytes come from a message, so the ends of the names are forced here. A name that fills
    // its field loses its last byte.
    target.family[sizeof target.family - 1] = '\0';
    target.style[sizeof target.style - 1] = '\0';
    UseFont(document);
    // Once set it stays set: a change of the default font does not clear an earlier change of the
    // document's font.
    fontChanged = document || fontChanged;
    if (document) WriteWindowState();
  }
  if (settings->FindData(SyntaxPrefs::kName, kSettingsType, &data, &size) == QO_OK &&
      size == sizeof(SyntaxPrefs)) {
    SyntaxPrefs prefs;
    memcpy(&prefs, data, sizeof prefs);
    for (SyntaxStyle& style : prefs.styles) {
      style.family[sizeof style.family - 1] = '\0';
      style.style[sizeof style.style - 1] = '\0';
    }
    const FontPrefs& font = useDocFont ? docFont : defaultFont;
    textView->ApplySyntaxPrefs(prefs, font.tabSize);
    // Without styling the whole text has one font, which is laid over it again here.
    if (!textView->SyntaxStyling()) UseFont(useDocFont);
  }
  if (settings->FindData(AppEditorPrefs::kName, kSettingsType, &data, &size) == QO_OK &&
      size == sizeof(AppEditorPrefs)) {
    AppEditorPrefs prefs;
    memcpy(&prefs, data, sizeof prefs);
    textView->SetViewColor(prefs.backgroundColor);
    textView->Invalidate();
  }
}

void KzTextWindow::SetRememberSelection(bool remember) {
  const QoAutolock guard(Saved().lock);
  Saved().rememberSelection = remember;
}

bool KzTextWindow::RememberSelection() {
  const QoAutolock guard(Saved().lock);
  return Saved().rememberSelection;
}

// Queries

status_t KzTextWindow::GetRef(entry_ref* ref) {
  // An untitled window has no entry, so callers must check the result before they use the
  // reference.
  if (!entry) return -1;
  return entry->GetRef(ref);
}

bool KzTextWindow::IsWindowForRef(const entry_ref& ref) {
  entry_ref mine;
  return entry && entry->GetRef(&mine) == QO_OK && mine == ref;
}

bool KzTextWindow::HasSelection() {
  const QoAutolock guard(this);
  return textView->HasSelection();
}

void KzTextWindow::MarkModified() { textView->SetModified(true); }

// Messages

void KzTextWindow::SendToProjectOrApp(QoMessage* message, bool post) {
  (void)post;
  if (project) {
    project->PostMessage(message);
  } else {
    SendToApp(message);
  }
}

void KzTextWindow::PostToFindWindow(QoMessage* message) {
  if (KzFindWindow* find = FindWindow()) {
    // Lets the find window know which text window is asking. Without a find window the message is
    // dropped with a beep.
    message->AddPointer("TextWindow", this);
    find->PostMessage(message);
  } else {
    beep();
  }
}

void KzTextWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kCommandSave: SaveIfDirty(true); break;
    case kCommandSaveAs: DoSaveAs(); break;
    case kCommandSaveCopy: DoSaveCopyAs(); break;
    case kCommandClose: DoClose(); break;
    case kCommandRevert: DoRevert(); break;
    case kCommandPrint: textView->Print(); break;
    case kCommandPageSetup: {
      QoPrintJob job("printjob");
      if (IDEApp* app = IDEApp::Instance()) app->ConfigPage(&job);
      break;
    }
    case kCommandOpenFile:
    case kOpenSelection: OpenSelection(); break;
    case kCommandUndo: textView->UndoStep(); break;
    case kCommandRedo: textView->RedoStep(); break;
    case kCommandClear:
      // The commands handled here that change text check writable themselves, since a command can
      // arrive without its menu item having been enabled.
      if (writable) textView->Clear();
      break;
    case kCommandSelectAll: textView->SelectAll(); break;
    case kCommandBalance: textView->Balance(); break;
    case kCommandShiftLeft:
      if (writable) textView->ShiftLeftCommand();
      break;
    case kCommandShiftRight:
      if (writable) textView->ShiftRightCommand();
      break;
    case kCommandAddToProject: DoAddToProject(); break;
    case kCommandBringUpToDate:
    case kCommandMake:
    case kCommandLink: SendToProjectOrApp(message, true); break;
    case kCommandCompile: DoCompile(); break;
    case kCommandPrecompile: DoFileCommand(FourCC("PCMp")); break;
    case kCommandPreprocess: DoFileCommand(FourCC("PPss")); break;
    case kCommandCheckSyntax: DoFileCommand(FourCC("ChSn")); break;
    case kCommandDisassemble: DoFileCommand(FourCC("DsOn")); break;
    case kCommandFind: {
      QoMessage find(kFindCommand);
      PostToFindWindow(&find);
      break;
    }
    case kCommandFindNext: FindAgain(true); break;
    case kCommandFindPrevious: FindAgain(false); break;
    case kCommandFindInNextFile:
    case kCommandFindInPreviousFile: PostToFindWindow(message); break;
    case kCommandEnterFindString: EnterFindString(true); break;
    case kCommandEnterReplaceString: EnterFindString(false); break;
    case kCommandFindSelection: FindSelection(true); break;
    case kCommandFindPreviousSelection: FindSelection(false); break;
    case kCommandReplace:
      // A null here means either a text that can't be changed or no find window, so one beep
      // answers both cases.
      if (KzFindWindow* find = writable ? FindWindow() : nullptr) {
        find->ReplaceFromView(textView);
      } else {
        beep();
      }
      break;
    case kCommandReplaceAndFindNext:
    case kCommandReplaceAndFindPrevious:
      if (KzFindWindow* find = writable ? FindWindow() : nullptr) {
        find->ReplaceAndFindFromView(textView, message->what == kCommandReplaceAndFindNext);
      } else {
        beep();
      }
      break;
    case kCommandReplaceAll:
      if (KzFindWindow* find = writable ? FindWindow() : nullptr) {
        find->ReplaceAllFromView(textView);
      } else {
        beep();
      }
      break;
    case kCommandGoToLine: OpenGoToLineWindow(); break;
    case kCommandFindDefinition: FindDefinition(); break;
    case kCommandGoBack: GoBack(); break;
    case kCommandGoToCounterpart: OpenCounterpart(); break;
    case kProjectOpened: ProjectOpened(message); break;
    case kProjectClosed: ProjectClosed(message); break;
    case kBalanceWhileTyping: textView->SetFlash(message); break;
    case kQuitRequest: {
      QoMessage reply(kQuitRequest);
      // The sender gets the answer in the reply: false when this window refuses to close.
      reply.AddBool("OKQuit", QuitRequested());
      message->SendReply(&reply);
      break;
    }
    case kKeyBindingsChanged: MenuBarUpdateShortcutsText(menuBar); break;
    case kEditorColorsChanged: SetPrefs(message, false); break;
    case kGoToPosition: ShowPosition(message); break;
    case kGoToLineClosed:
      // Second half of closing the go-to-line window, which has only hidden itself. Clearing the
      // pointer makes the next Go To Line command create a new one.
      if (goToLineWindow && goToLineWindow->Lock()) goToLineWindow->Quit();
      goToLineWindow = nullptr;
      break;
    case kSetLineEnds: {
      int32_t kind;
      // Only kinds 0 to 2, the three in the strip's pop-up, are taken. A change counts as an edit,
      // since it alters the file when it is saved.
      if (writable && message->FindInt32("EOLType", &kind) == QO_OK && kind >= 0 && kind <= 2) {
        eolKind = kind;
        textView->SetStrayLineEnds({});  // every break takes the chosen kind
        MarkModified();
      }
      break;
    }
    case kToggleStyling: ToggleSyntaxStyling(); break;
    case kTouchFile:
      if (project) project->PostMessage(message);
      break;
    case kRunAddOn:
      // Only a run that returns QO_OK marks the text here. Other results leave the mark as it is.
      if (RunEditorAddOn(message) == QO_OK) MarkModified();
      break;
    case kSaveReply: {
      entry_ref folder;
      const char* name;
      // Both the folder and the name are needed to save, but the panel is closed in either case.
      if (message->FindRef("directory", &folder) == QO_OK &&
          message->FindString("name", &name) == QO_OK) {
        SaveAsRef(folder, name);
      }
      CloseSavePanel();
      break;
    }
    case kCommandStack:
    case kCommandTile:
    case kCommandTileVertical:
    case kCommandMessageWindow:
    case kCommandProjectWindow:
    case kRecentProjectItem:
    case kWindowMenuItem:
    case kOpenFileAt: SendToApp(message); break;
    default:
      // The shared window commands get the first try, and only what they don't know goes on to the
      // base class.
      if (!HandleWindowCommand(message, this)) QoWindow::MessageReceived(message);
      break;
  }
}

void KzTextWindow::DispatchMessage(QoMessage* message, QoHandler* handler) {
  int32_t modifiersHeld, clicks;
  // A double click in the text with Control or Option held looks up the definition of what was
  // clicked.
  if (message->what == QO_MOUSE_DOWN && handler == textView &&
      message->FindInt32("modifiers", &modifiersHeld) == QO_OK &&
      message->FindInt32("clicks", &clicks) == QO_OK &&
      (modifiersHeld & (QO_CONTROL_KEY | QO_OPTION_KEY)) && clicks == 2) {
    QoPoint where;
    // The text view gets the click first, so that its selection is set before FindDefinition reads
    // it. Returning afterwards keeps the base class from delivering the same click again.
    if (message->FindPoint("where", &where) == QO_OK) textView->MouseDown(where);
    FindDefinition();
    return;
  }
  QoWindow::DispatchMessage(message, handler);
}

void KzTextWindow::DoClose() {
  if (AskSaveChanges()) Quit();
}

void KzTextWindow::DoAddToProject() {
  QoMessage add(kAddToProjectRequest);
  add.AddPointer("TextWindow", this);
  entry_ref ref;
  // An untitled window sends the message without a reference, so the receiver must expect it to be
  // absent.
  if (GetRef(&ref) == QO_OK) add.AddRef("TextRef", &ref);
  SendToApp(&add);
}

void KzTextWindow::DoCompile() {
  // Saving comes before the request is posted, so that the compiler finds the current text on
  // disk. The text is saved even if no project holds this file.
  SaveIfDirty(true);
  if (!project) return;
  QoMessage compile(kCompileFile);
  compile.AddString("File", Title());
  entry_ref ref;
  if (GetRef(&ref) == QO_OK) compile.AddRef("TextRef", &ref);
  project->PostMessage(&compile);
}

void KzTextWindow::DoFileCommand(uint32_t code) {
  // Needs a file and any open project, but the file need not belong to it: without a project of
  // its own the window sends the command to the application.
  if (!projectOpen || !entry) return;
  SaveIfDirty(true);
  QoMessage command(code);
  command.AddString("File", Title());
  entry_ref ref;
  if (GetRef(&ref) == QO_OK) command.AddRef("TextRef", &ref);
  SendToProjectOrApp(&command, true);
}

void KzTextWindow::ProjectOpened(QoMessage* message) {
  if (!entry) return;
  void* pointer = nullptr;
  bool isProjectFile = false;
  if (message->FindPointer("Project", &pointer) == QO_OK && pointer) {
    auto* window = static_cast<KzProjectWindow*>(pointer);
    // The sender may already know that the file belongs to the project. Otherwise the project has
    // to be asked, under its own lock.
    if (message->FindBool("IsProjFile", &isProjectFile) == QO_OK && isProjectFile) {
      project = window;
    } else {
      // A copy, because the window's own lock is let go during the search and its entry could
      // change meanwhile.
      const QoEntry file(*entry);
      bool inProject = false;
      WithOwnLockLetGo(this, [&] {
        // If the project window can't be locked, the file counts as not being in the project.
        if (!window->Lock()) return;
        inProject = window->FindProjectFile(&file);
        window->Unlock();
      });
      if (inProject) project = window;
    }
  }
  // Set even when the file is not in the project. This flag enables Make and Link, while Compile
  // needs the project pointer as well.
  projectOpen = true;
}

void KzTextWindow::ProjectClosed(QoMessage* message) {
  void* pointer = nullptr;
  // Another project's closing leaves the pointer alone.
  if (message->FindPointer("Project", &pointer) == QO_OK && pointer == project) project = nullptr;
  projectOpen = false;
}

void KzTextWindow::OpenSelection() {
  int32_t start, end;
  textView->GetSelection(&start, &end);
  QoMessage open(kOpenSelection);
  // With nothing selected the request goes out without a name.
  if (start == end) {
    SendToApp(&open);
    return;
  }
  const char* text = textView->Text();
  const int32_t length = textView->TextLength();
  // Takes in a file extension after the selection: with "stdio" selected in "stdio.h", the
  // selection grows to "stdio.h". The bound is tested before each character is read.
  if (end < length && text[end] == '.') {
    end++;
    while (end < length && isalnum(uint8_t(text[end]))) end++;
  }
  end = std::min(end, start + 255);
  textView->Select(start, end);
  // True only if the name stands directly between angle brackets, as in <stdio.h>. It is worked
  // out after the extension is added and the length cut, since both move the end.
  const bool tree = start > 0 && text[start - 1] == '<' && end < length && text[end] == '>';
  entry_ref ref;
  if (GetRef(&ref) == QO_OK) open.AddRef("TextRef", &ref);
  open.AddString("File", std::string(text + start, end - start));
  open.AddBool("Tree", tree);
  SendToApp(&open);
}

void KzTextWindow::FindDefinition() {
  if (!project) {
    beep();
    return;
  }
  int32_t start, end;
  textView->GetSelection(&start, &end);
  QoMessage find(kFindDefinitionRequest);
  find.AddString("Text", std::string(textView->Text() + start, end - start));
  find.AddPointer("TextWindow", this);
  project->PostMessage(&find);
}

void KzTextWindow::OpenCounterpart() {
  entry_ref ref;
  if (GetRef(&ref) != QO_OK) return;
  QoMessage open(kCommandGoToCounterpart);
  open.AddRef("TextRef", &ref);
  open.AddString("File", Title());
  SendToApp(&open);
}

void KzTextWindow::FindAgain(bool forward) {
  if (KzFindWindow* find = FindWindow()) find->FindFromView(textView, forward);
  Activate();
}

void KzTextWindow::EnterFindString(bool find) {
  int32_t start, end;
  textView->GetSelection(&start, &end);
  QoMessage enter(kSetFindString);
  // The bytes are sent with their length and without a terminator. "Findit" tells whether they
  // become the find string or the replace string.
  enter.AddData("Ascii", FourCC("TEXT"), textView->Text() + start, end - start);
  enter.AddBool("Findit", find);
  PostToFindWindow(&enter);
}

void KzTextWindow::FindSelection(bool forward) {
  int32_t start, end;
  textView->GetSelection(&start, &end);
  // Copied, so that the string stays the same whatever the search does to the text view.
  const std::string selected(textView->Text() + start, end - start);
  if (KzFindWindow* find = FindWindow()) {
    find->FindSelectionFromView(textView, selected.data(), int32_t(selected.size()), forward);
  }
  Activate();
}

void KzTextWindow::ToggleSyntaxStyling() {
  const bool wasOn = textView->SyntaxStyling();
  textView->SetSyntaxStyling(!wasOn);
  fontChanged = true;
  // Turning styling off must lay the plain font over the whole text again, or the styled fonts
  // would remain.
  if (wasOn) UseFont(useDocFont);
}

void KzTextWindow::OpenGoToLineWindow() {
  // A text window has at most one go-to-line window, and asking again brings it forward.
  if (goToLineWindow) {
    goToLineWindow->Activate();
    return;
  }
  const QoPoint corner = Frame().LeftTop();
  goToLineWindow = new KzGoToLineWindow(this, QoPoint(corner.x - 5, corner.y + 19));
  goToLineWindow->Show();
}

// Go back and positions

void KzTextWindow::PushGoBackPosition() {
  // The window's lock comes first; no window is locked while "savelock" is held.
  const QoAutolock windowGuard(this);
  auto* info = new InfoStruct{};
  entry_ref ref;
  // The record owns this copy. It is freed when the record is used by GoBack or dropped as the
  // oldest.
  if (GetRef(&ref) == QO_OK) info->ref = new entry_ref(ref);
  int32_t start, end;
  textView->GetSelection(&start, &end);
  info->line = textView->SourceLineOf(start);
  snprintf(info->name, sizeof info->name, "%s", Title().c_str());
  const char* text = textView->Text();
  int32_t copied = 0;
  // Copies from the start of the selection to the end of its line, at most 511 bytes so that a
  // terminator still fits.
  while (copied < 511 && start + copied < textView->TextLength() && text[start + copied] != '\n')
    copied++;
  memcpy(info->text, text + start, copied);
  info->text[copied] = '\0';
  info->token.line = info->line;
  info->token.selectionStart = start;
  info->token.selectionLength = end - start;
  // Up to 31 bytes are kept for finding the place again: 31 for a line with 80 bytes left, none at
  // a line's end. ShowPosition takes an empty prefix as a match at the stored offset if that lies
  // inside the text.
  info->token.prefixLength = std::min(copied, 31);
  info->token.prefixOffset = 0;
  memcpy(info->token.prefix, text + start, info->token.prefixLength);
  info->token.prefix[info->token.prefixLength] = '\0';
  info->token.showAtTop = false;
  info->textOnly = false;
  SaveState& saved = Saved();
  const QoAutolock guard(saved.lock);
  // Ten positions are kept, so the eleventh pushes out the first.
  if (saved.goBack.CountItems() >= 10) {
    InfoStruct* oldest = saved.goBack.RemoveItem(int32_t(0));
    delete oldest->ref;
    delete oldest;
  }
  saved.goBack.AddItem(info);
}

void KzTextWindow::GoBack() {
  SaveState& saved = Saved();
  InfoStruct* info = nullptr;
  {
    // Held only while the record is taken off the list. From then on it belongs to this call
    // alone, and the message is sent without the lock.
    const QoAutolock guard(saved.lock);
    const int32_t count = saved.goBack.CountItems();
    if (count == 0) return;
    info = saved.goBack.RemoveItem(count - 1);
  }
  // A position from an untitled window has no file to return to. It is used up without a jump.
  if (info->ref) {
    QoMessage open(kOpenFileAt);
    open.AddRef("refs", info->ref);
    open.AddData("Token", kPositionTokenType, &info->token, sizeof info->token);
    SendToApp(&open);
  }
  delete info->ref;
  delete info;
}

void KzTextWindow::ShowPosition(QoMessage* message) {
  const void* data;
  ssize_t size;
  bool prefixMatched = false;
  bool showAtTop = false;
  if (message->FindData("Token", kPositionTokenType, &data, &size) == QO_OK &&
      size == sizeof(PositionToken)) {
    PositionToken token;
    memcpy(&token, data, sizeof token);
    // Keeps the comparison inside the token's prefix whatever length the message holds.
    const int32_t n = std::clamp(token.prefixLength, 0, 32);
    const char* text = textView->Text();
    const int64_t length = textView->TextLength();
    // Where the prefix began when the token was made. The 64-bit arithmetic keeps extreme values
    // from overflowing.
    const int64_t base = int64_t(token.selectionStart) - token.prefixOffset;
    // Looks for the prefix outward from its old place, up to 999 bytes each way and backward
    // first. If 12 bytes were inserted before offset 500, it tries 488 and then finds the text at
    // 512. The nearest match wins.
    for (int64_t i = 0; i < 1000 && !prefixMatched; i++) {
      for (int64_t candidate : {base - i, base + i}) {
        if (candidate < 0 || candidate + n > length) continue;
        if (memcmp(text + candidate, token.prefix, n) == 0) {
          const int64_t start = candidate + token.prefixOffset;
          textView->Select(int32_t(start), int32_t(start + std::max(token.selectionLength, 0)));
          prefixMatched = true;
          break;
        }
        // At distance 0 both candidates are the same, so the second is skipped.
        if (i == 0) break;
      }
    }
    // The text near the old place has changed too much, so only the stored line, counted from 0,
    // is left to go by.
    if (!prefixMatched) textView->GoToSourceLine(token.line);
    showAtTop = token.showAtTop;
  } else {
    int32_t line;
    if (message->FindInt32("LineNumber", &line) != QO_OK) return;
    textView->GoToSourceLine(line);
  }
  Activate();
  int32_t start, end;
  textView->GetSelection(&start, &end);
  // Showing at the top needs an exact place. After a fallback to the line, the text is only
  // scrolled to it.
  if (showAtTop && prefixMatched) {
    textView->ShowWithLeadingComment(start, end);
  } else {
    textView->ScrollToOffset(start);
  }
}

// Locking

void KzTextWindow::ToggleFileLock() {
  if (!entry || lockState == kFileOnReadOnlyVolume) return;
  QoEntry file = FollowLinks(entry);
  mode_t permissions;
  if (file.GetPermissions(&permissions) != QO_OK) return;
  if (lockState == kFileWritable) {
    // Takes write permission from owner, group and others: 0644 becomes 0444.
    permissions &= ~mode_t(0222);
  } else {
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // The owner always gets write permission back, group and others only as far as the mask
    // allows: 0444 becomes 0644 with a mask of 022, and 0664 with 002.
    permissions |= S_IWUSR | (mode_t(0022) & ~mask);
  }
  file.SetPermissions(permissions);
  // Read back from the file, so if the permissions could not be set, the window still shows the
  // real state.
  lockState = GetFileLockState(&file);
  writable = lockState == kFileWritable;
  UpdateEditability();
}

void KzTextWindow::UpdateEditability() {
  for (uint32_t command :
       {kCommandCut, kCommandPaste, kCommandClear, kCommandShiftLeft, kCommandShiftRight}) {
    // MenusBeginning sets Cut, Clear and Paste only in a writable window, so what is disabled here
    // stays disabled.
    SetMenuItemEnabled(menuBar, command, writable);
  }
  textView->SetEditable(writable);
  // The modified mark stays: a lock change loses no edits.
  textView->ClearUndo();
}

// Menus

void KzTextWindow::MenusBeginning() {
  MenuShowAlternateKeys(menuBar);
  const bool modified = textView->IsModified();
  const bool selection = textView->HasSelection();
  SetMenuItemEnabled(menuBar, kCommandSave, modified);
  // Revert needs a file whose text was really read, since there is otherwise nothing to go back
  // to.
  SetMenuItemEnabled(menuBar, kCommandRevert, entry && modified && fileRead);
  textView->UpdateUndoItems(undoItem, redoItem);
  SetMenuItemEnabled(menuBar, kCommandCopy, selection);
  if (writable) {
    SetMenuItemEnabled(menuBar, kCommandCut, selection);
    SetMenuItemEnabled(menuBar, kCommandClear, selection);
    SetMenuItemEnabled(menuBar, kCommandPaste, textView->CanPaste());
  }
  UpdateSearchMenu();
  // Commands on this file's place in a project need the project that holds it. Make, Bring Up To
  // Date and Link need only an open one.
  SetMenuItemEnabled(menuBar, kCommandCompile, project != nullptr);
  SetMenuItemEnabled(menuBar, kCommandMake, projectOpen);
  SetMenuItemEnabled(menuBar, kCommandBringUpToDate, projectOpen);
  SetMenuItemEnabled(menuBar, kCommandLink, projectOpen);
  SetMenuItemEnabled(menuBar, kCommandDisassemble, project != nullptr);
  for (uint32_t command : {kCommandPrecompile, kCommandPreprocess, kCommandCheckSyntax}) {
    SetMenuItemEnabled(menuBar, command, entry && projectOpen);
  }
  // Offered only for a saved file that is not yet in the project.
  SetMenuItemEnabled(menuBar, kCommandAddToProject, !project && projectOpen && entry);
  if (windowMenu) BuildWindowMenu(windowMenu);
}

void KzTextWindow::UpdateSearchMenu() {
  const bool sel = textView->HasSelection();
  KzFindWindow* finder = FindWindow();
  const bool find = finder && finder->HasFindString();
  const bool multi = finder && finder->CanFindInOtherFiles();
  const bool again = finder && finder->CanFindAgain();
  SetMenuItemEnabled(menuBar, kCommandFindNext, find);
  SetMenuItemEnabled(menuBar, kCommandFindPrevious, find);
  SetMenuItemEnabled(menuBar, kCommandFindInNextFile, multi);
  SetMenuItemEnabled(menuBar, kCommandFindInPreviousFile, multi);
  for (uint32_t command : {kCommandEnterFindString, kCommandEnterReplaceString,
                           kCommandFindSelection, kCommandFindPreviousSelection}) {
    SetMenuItemEnabled(menuBar, command, sel);
  }
  SetMenuItemEnabled(menuBar, kCommandReplaceAndFindNext, sel && find && writable);
  SetMenuItemEnabled(menuBar, kCommandReplaceAndFindPrevious, sel && find && writable);
  SetMenuItemEnabled(menuBar, kCommandReplace, sel && writable);
  // Unlike Replace, this needs no selection, but the find window must have a search it can repeat.
  SetMenuItemEnabled(menuBar, kCommandReplaceAll, find && writable && again);
  {
    const QoAutolock guard(Saved().lock);
    SetMenuItemEnabled(menuBar, kCommandGoBack, Saved().goBack.CountItems() > 0);
  }
  SetMenuItemEnabled(menuBar, kCommandFindDefinition, project != nullptr);
}

void KzTextWindow::FillHeaderPopup(QoMenu* menu) {
  // The pointer and the title are read while the window is still locked, because the member could
  // change once the lock is let go.
  if (KzProjectWindow* owner = project) {
    // The menu is this thread's own while the project fills it under the project's lock alone.
    const std::string name = Title();
    WithOwnLockLetGo(this, [&] { owner->FillFilePopup(name.c_str(), menu); });
    return;
  }
  auto* item = new QoMenuItem("Not a project file", new QoMessage(FourCC("nuLL")));
  item->SetEnabled(false);
  menu->AddItem(item);
}

// Window behaviour

void KzTextWindow::Zoom(QoPoint, float, float) {
  const QoRect zoomed(5, 25, 640, screen_frame().bottom - 5);
  // Enlarges unless the last zoom did so and the window still has that frame. A window moved or
  // resized since then is enlarged again, and its new frame is the one remembered for going back.
  if (zoomToggle || Frame() != zoomed) {
    unzoomedFrame = Frame();
    MoveTo(zoomed.LeftTop());
    ResizeTo(zoomed.Width(), zoomed.Height());
    zoomToggle = false;
  } else {
    MoveTo(unzoomedFrame.LeftTop());
    ResizeTo(unzoomedFrame.Width(), unzoomedFrame.Height());
    zoomToggle = true;
  }
}

void KzTextWindow::ScreenChanged(QoRect, color_space space) { textView->ScreenChanged(space); }

void KzTextWindow::WindowActivated(bool active) {
  if (active) {
    WindowListActivated(this);
    // Pulses drive the line number in the info strip. An inactive window gets none, so its number
    // waits until it is active again.
    SetPulseRate(500000);
    QoPoint where;
    uint32_t buttons;
    textView->GetMouse(&where, &buttons);
    if (!textView->Bounds().Contains(where)) set_cursor(QO_HAND_CURSOR);
  } else {
    SetPulseRate(0);
  }
  QoWindow::WindowActivated(active);
}

// The find window: its stored settings and frame, its controls, the messages of its buttons and
// fields, and the entry points through which text windows find and replace. Text windows call in
// holding their own lock, so the find window never waits for a text window's lock while it holds
// its own or "finddatalock": it posts the work to the text window instead, or tries in steps.
#include "ide/app/services/FindWindow.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/KeyFilters.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzFocusBox.h"
#include "ide/app/widgets/KzPathMenu.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/editor/find/FileSets.h"
#include "ide/editor/find/FindEngine.h"
#include "ide/editor/find/MultiFileListView.h"
#include "platform/app/Application.h"
#include "platform/app/MessageFilter.h"
#include "platform/display/Keys.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Look.h"
#include "platform/interface/Menu.h"
#include "platform/interface/ScrollBar.h"

namespace {

// Set by the constructor before the views exist and cleared by the destructor. WaitForInstance
// therefore also tests ready_ before it hands the window out.
std::atomic<KzFindWindow*> theInstance = nullptr;

constexpr const char* kFindRecordName = "Find";
constexpr const char* kFrameRecordName = "FindFrame";
constexpr type_code kRectType = FourCC("RECT");
// 400 wide and 250 high, the height being that of kExpandedHeight. ReadStoredPrefs keeps the width
// but picks the height from the stored expansion.
constexpr QoRect kDefaultFrame(100, 25, 500, 275);
constexpr float kExpandedHeight = 250;
// Also the threshold by which WriteStoredPrefs tells an expanded window from a collapsed one, so
// it must stay below kExpandedHeight.
constexpr float kCollapsedHeight = 135;
constexpr bigtime_t kPulseRate = 500000;
constexpr bigtime_t kInstancePoll = 100000;
constexpr int32_t kRecentStrings = 5;
constexpr int32_t kLockTries = 100;      // a text window that stays busy is not waited for longer
constexpr int32_t kFirstRecentItem = 2;  // after the title and the separator

// The window's own messages.
constexpr uint32_t kBuildViews = FourCC("BWin");
constexpr uint32_t kUpdateButtons = FourCC("UpBt");
constexpr uint32_t kFindClicked = FourCC("Find");
constexpr uint32_t kReplaceClicked = FourCC("FRep");
constexpr uint32_t kReplaceAndFindClicked = FourCC("RepF");
constexpr uint32_t kReplaceAllClicked = FourCC("RepA");
constexpr uint32_t kOptionChanged = FourCC("CBCh");
constexpr uint32_t kSourcesClicked = FourCC("Srcs");
constexpr uint32_t kSystemHeadersClicked = FourCC("SyHd");
constexpr uint32_t kProjectHeadersClicked = FourCC("PrHd");
constexpr uint32_t kOtherClicked = FourCC("Oter");
constexpr uint32_t kMultiFileClicked = FourCC("Mtii");
constexpr uint32_t kRecentFindChosen = FourCC("FSCh");
constexpr uint32_t kRecentReplaceChosen = FourCC("RSCh");
constexpr uint32_t kTriangleClicked = FourCC("TriC");

// The commands that the find window posts to its target text window.
constexpr uint32_t kFindNextCommand = 1201;
constexpr uint32_t kReplaceCommand = 1205;
constexpr uint32_t kReplaceAndFindCommand = 1206;
constexpr uint32_t kReplaceAllCommand = 1207;
constexpr uint32_t kFindSelectionCommand = 1204;
constexpr uint32_t kFindPreviousCommand = 1210;
constexpr uint32_t kFindPreviousSelectionCommand = 1213;
constexpr uint32_t kReplaceAndFindPreviousCommand = 1214;

// The record "Find": one byte for each of these, in this order.
struct StoredOptions {
  // Reading and writing go by byte index, and this struct only gives the record its size. A new
  // option therefore needs a member here and an index in both ReadStoredPrefs and
  // WriteStoredPrefs; records of the former size are then ignored.
  bool batch, wrap, ignoreCase, entireWord, regexp, expanded, stopAtEOF;
};

// The canvas exists only while the picture is recorded. Its bounds run from 0 to 15, so drawing
// code has 16 by 16 pixels to use.
QoPicture Drawn(const std::function<void(QoView&)>& draw) {
  QoView canvas(QoRect(0, 0, 15, 15), "picture", 0, 0);
  QoPicture picture;
  canvas.BeginPicture(&picture);
  draw(canvas);
  canvas.EndPicture();
  return picture;
}

// The multi-file switch: a stack of two pages, dark when on.
QoPicture SwitchPicture(bool on) {
  return Drawn([on](QoView& view) {
    const rgb_color ink = on ? Look::kAccent : Look::Shade(Look::kPanel, 0.45f);
    view.SetHighColor(on ? Look::kSelection : Look::kField);
    view.FillRect(QoRect(1, 1, 10, 12));
    view.SetHighColor(ink);
    view.StrokeRect(QoRect(1, 1, 10, 12));
    view.SetHighColor(on ? Look::kSelection : Look::kField);
    view.FillRect(QoRect(5, 4, 14, 15));
    view.SetHighColor(ink);
    view.StrokeRect(QoRect(5, 4, 14, 15));
    // Draws three lines of text on the front page, at 7, 9.5 and 12.
    for (float y = 7; y <= 12; y += 2.5f) view.StrokeLine(QoPoint(7, y), QoPoint(12, y));
  });
}

QoPicture TrianglePicture(bool down) {
  return Drawn([down](QoView& view) {
    Look::DrawChevron(view, QoPoint(7.5f, 7.5f),
                      down ? Look::Direction::Down : Look::Direction::Right, Look::kText);
  });
}

QoPicture RecentPicture(bool enabled) {
  return Drawn([enabled](QoView& view) {
    Look::DrawChevron(view, QoPoint(7.5f, 8), Look::Direction::Down,
                      enabled ? Look::kText : Look::Shade(Look::kPanel, 0.3f));
  });
}

QoStringView* Label(QoView* parent, QoRect frame, const char* name, const char* text, bool bold) {
  auto* label = new QoStringView(frame, name, text);
  if (bold) {
    const QoFont font = QoFont::Bold();
    label->SetFont(&font);
  }
  parent->AddChild(label);
  return label;
}

QoCheckBox* Box(QoView* parent, QoRect frame, const char* name, const char* label, uint32_t what) {
  auto* box = new QoCheckBox(frame, name, label, new QoMessage(what));
  parent->AddChild(box);
  return box;
}

QoButton* Button(QoView* parent, QoRect frame, const char* name, const char* label, uint32_t what) {
  auto* button = new QoButton(frame, name, label, new QoMessage(what));
  parent->AddChild(button);
  return button;
}

// Files dropped on the list, from anywhere, join the user's files.
class FindWindowDropFilter : public QoMessageFilter {
 public:
  // The filter takes only messages that were dropped, so the same kind of message posted by code
  // passes by it.
  explicit FindWindowDropFilter(KzFindWindow* window)
      : QoMessageFilter(QO_DROPPED_DELIVERY, QO_ANY_SOURCE, QO_SIMPLE_DATA), window_(window) {}
  filter_result Filter(QoMessage* message, QoHandler**) override {
    window_->AddOtherFiles(message);
    // The message ends here, or the list would handle the same drop a second time.
    return QO_SKIP_MESSAGE;
  }

 private:
  KzFindWindow* window_;
};

bool MouseIsOver(QoView* view) {
  QoPoint where;
  uint32_t buttons;
  view->GetMouse(&where, &buttons);
  return view->Bounds().Contains(where);
}

void CopyField(char* into, const char* text, int32_t length) {
  // At most 255 bytes, never half a character.
  int32_t cut = std::min(length, kFindStringMax);
  // The byte after the cut shows whether a character is split. If a three-byte character starts at
  // 254, byte 255 is a continuation byte, so the cut moves back to 254 and the whole character is
  // left out. Text that fits is copied unchanged, without reading past its length.
  if (cut < length) {
    while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) cut--;
  }
  // The destination needs room for the cut text and the closing zero, thus kFindStringMax + 1
  // bytes at most.
  memcpy(into, text, cut);
  into[cut] = '\0';
}

}  // namespace

// Construction and the stored settings

KzFindWindow::KzFindWindow()
    : QoWindow(kDefaultFrame, "Find", QO_TITLED_WINDOW, QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE),
      sources_(std::make_unique<KzSourceFileList>(50, false)),
      systemHeaders_(std::make_unique<KzSourceFileList>(50, false)),
      projectHeaders_(std::make_unique<KzSourceFileList>(50, false)),
      others_(std::make_unique<KzSourceFileList>(50, false)),
      combined_(std::make_unique<KzSourceFileList>(50, false)),
      engine_(std::make_unique<KzFindThing>()),
      fileSets_(std::make_unique<KzFileSetList>()),
      settings_(std::make_unique<FindSettings>()) {
  // Must come before the views are built, since the check boxes and the triangle take their first
  // values from what is read here.
  ReadStoredPrefs();
  AddShortcut('F', 0, new QoMessage(kFindClicked));
  AddCommonFilter(new KzTextKeyFilter(this, kGlobalContext));
  engine_->SetWindow(this);
  theInstance = this;
  Run();
  // The views are built in the window's own thread once its loop runs. Until then the fields and
  // controls are null, and methods that can be called early test for that.
  PostMessage(kBuildViews);
}

KzFindWindow::~KzFindWindow() {
  // Stopping a run calls back into SearchDone, which works on the controls and settings, so it
  // must happen while they all still exist.
  engine_->StopMultiFind();
  CloseSaveWindow();
  WriteStoredPrefs();
  KzFindWindow* self = this;
  // Clears the pointer only if it still names this window, so that another window registered in
  // the meantime stays reachable.
  theInstance.compare_exchange_strong(self, nullptr);
  // The category lists own the files; the combined list only shows them.
  combined_->MakeEmpty();
  for (KzSourceFileList* list :
       {sources_.get(), systemHeaders_.get(), projectHeaders_.get(), others_.get()}) {
    for (int32_t i = 0; i < list->CountItems(); i++) delete list->ItemAt(i);
    list->MakeEmpty();
  }
}

KzFindWindow* KzFindWindow::WaitForInstance() {
  while (true) {
    if (KzFindWindow* window = theInstance) {
      // ready_ is set by the window's thread under this lock, so it is read under it too. The lock
      // is released before the sleep, or BuildViews could not run.
      const QoAutolock held(window);
      if (window->ready_) return window;
    }
    // Sleeps a tenth of a second between looks. There is no limit to the number of looks, so the
    // caller waits until a window exists and has its views.
    snooze(kInstancePoll);
  }
}

void KzFindWindow::RemoveStoredPrefs() {
  PrefsFileRemove(kFindRecordName, kSettingsType);
  PrefsFileRemove(kFrameRecordName, kRectType);
  // The saved file sets go as well, not just the options and the frame.
  PrefsFileRemove(kFileSetRecordName, kSettingsType);
}

void KzFindWindow::ReadStoredPrefs() {
  FindSettings& settings = *settings_;
  uint8_t stored[sizeof(StoredOptions)];
  ssize_t size = sizeof stored;
  // The size must match exactly: a shorter or longer record leaves the defaults in place, since
  // its bytes could not be assigned to options by position.
  if (PrefsFileRead(kFindRecordName, kSettingsType, stored, &size) == QO_OK &&
      size == sizeof stored) {
    settings.batch = stored[0] != 0;
    settings.wrap = stored[1] != 0;
    settings.ignoreCase = stored[2] != 0;
    settings.entireWord = stored[3] != 0;
    settings.regexp = stored[4] != 0;
    expanded_ = stored[5] != 0;
    settings.stopAtEOF = stored[6] != 0;
  }
  // These two are not stored. A new window starts with a search in one text, whatever was in use
  // before.
  settings.multiFile = settings.restart = false;

  QoRect frame;
  size = sizeof frame;
  if (PrefsFileRead(kFrameRecordName, kRectType, &frame, &size) == QO_OK && size == sizeof frame) {
    // The record is kept in big-endian order, so it must be swapped before the frame is tested or
    // used.
    SwapRectBigToHost(&frame);
    // A damaged record could hold infinities or NaN, which would put the window nowhere. Only the
    // left and top are used, so only they are tested for that.
    if (frame.IsValid() && std::isfinite(frame.left) && std::isfinite(frame.top)) {
      MoveTo(frame.left, frame.top);
      // The stored place may lie outside the present screen, for example after a change of
      // resolution.
      KeepWindowOnScreen(this);
    }
  }
  ResizeTo(kDefaultFrame.Width(), expanded_ ? kExpandedHeight : kCollapsedHeight);
}

void KzFindWindow::WriteStoredPrefs() {
  const FindSettings& settings = *settings_;
  // The order must match the indexes in ReadStoredPrefs. Expansion is taken from the real height:
  // 250 is stored as 1 and 135 as 0.
  const uint8_t stored[sizeof(StoredOptions)] = {
      settings.batch,      settings.wrap,   settings.ignoreCase,
      settings.entireWord, settings.regexp, uint8_t(Frame().Height() > kCollapsedHeight),
      settings.stopAtEOF};
  PrefsFileWrite(kFindRecordName, kSettingsType, stored, sizeof stored);
  QoRect frame = Frame();
  // Swaps the local copy only; the window's own frame is not changed.
  SwapRectHostToBig(&frame);
  PrefsFileWrite(kFrameRecordName, kRectType, &frame, sizeof frame);
}

// The views

void KzFindWindow::BuildViews() {
  // Runs on the message kBuildViews. While it works, ready_ is false, which keeps UpdateButtons
  // from touching buttons that have not been made yet.
  auto* background = new QoView(Bounds(), "background", QO_FOLLOW_ALL, QO_WILL_DRAW);
  background->SetViewColor(Look::kPanel);
  AddChild(background);

  // A label, and a field of one line in a frame of its own.
  auto field = [&](float top, const char* labelName, const char* label, const char* name,
                   const char* boxName, QoStringView** labelView, KzTextView** fieldView) {
    *labelView = Label(background, QoRect(8, top + 2, 68, top + 18), labelName, label, true);
    auto* text = new KzTextView(QoRect(0, 0, 262, 16), name, QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW);
    // The limit equals that of CopyField, so text typed here reaches the settings uncut.
    text->SetMaxBytes(kFindStringMax);
    text->SetWordWrap(false);
    text->SetTabWidth(text->StringWidth("M"));
    DisallowControlChars(text);
    auto* box = new QoScrollView(boxName, text, QO_FOLLOW_LEFT_TOP, 0, false, false);
    box->MoveTo(72, top);
    background->AddChild(box);
    // Changes in the field arrive in this window's MessageReceived, where kTextChangedMessage
    // updates the buttons and restarts the file search.
    text->SetTarget(this);
    *fieldView = text;
  };
  field(8, "st1", "Find:", "FindString", "box1", &findLabel_, &findField_);
  field(32, "st2", "Replace:", "ReplaceString", "box2", &replaceLabel_, &replaceField_);

  // A recent-strings menu: its title, a separator, then the strings, newest first.
  auto recent = [&](float top, QoMenu** menu) {
    auto* bar = new KzPictureMenuBar(
        QoRect(344, top, 366, top + 20), "recentfinds", new QoPicture(RecentPicture(true)),
        new QoPicture(RecentPicture(false)), QO_FOLLOW_LEFT_TOP, QO_ITEMS_IN_ROW, false);
    auto* popup = new QoPopUpMenu("recentstrings", false, false);
    auto* title = new QoMenuItem("Recent Strings", nullptr);
    // The title only labels the menu and can't be chosen. With the separator it fills items 0 and
    // 1, so the strings start at kFirstRecentItem.
    title->SetEnabled(false);
    popup->AddItem(title);
    popup->AddSeparatorItem();
    bar->AddItem(popup);
    background->AddChild(bar);
    *menu = popup;
    return bar;
  };
  recentFinds_ = recent(8, &recentFindsMenu_);
  recentReplaces_ = recent(32, &recentReplacesMenu_);

  const FindSettings& settings = *settings_;
  batchBox_ = Box(background, QoRect(8, 58, 70, 76), "Batch", "Batch", kOptionChanged);
  wrapBox_ = Box(background, QoRect(74, 58, 130, 76), "Wrap", "Wrap", kOptionChanged);
  ignoreCaseBox_ =
      Box(background, QoRect(134, 58, 226, 76), "IgnoreCase", "Ignore Case", kOptionChanged);
  entireWordBox_ =
      Box(background, QoRect(230, 58, 326, 76), "EntireWord", "Entire Word", kOptionChanged);
  regexpBox_ = Box(background, QoRect(330, 58, 396, 76), "Regexp", "Regexp", kOptionChanged);
  batchBox_->SetValue(settings.batch);
  wrapBox_->SetValue(settings.wrap);
  ignoreCaseBox_->SetValue(settings.ignoreCase);
  entireWordBox_->SetValue(settings.entireWord);
  regexpBox_->SetValue(settings.regexp);

  findButton_ = Button(background, QoRect(8, 82, 84, 104), "Find", "Find", kFindClicked);
  replaceButton_ =
      Button(background, QoRect(90, 82, 166, 104), "Replace", "Replace", kReplaceClicked);
  replaceAndFindButton_ = Button(background, QoRect(172, 82, 290, 104), "ReplaceAndFind",
                                 "Replace & Find", kReplaceAndFindClicked);
  replaceAllButton_ = Button(background, QoRect(296, 82, 392, 104), "ReplaceAll", "Replace All",
                             kReplaceAllClicked);
  // Return in the window now presses Find, which is why DispatchMessage needs a modifier to type a
  // Return into a field.
  SetDefaultButton(findButton_);

  const QoPicture switchOff = SwitchPicture(false), switchOn = SwitchPicture(true);
  multiButton_ = new QoPictureButton(QoRect(8, 112, 23, 127), "multibutt", &switchOff, &switchOn,
                                     new QoMessage(kMultiFileClicked), QO_TWO_STATE_BUTTON);
  background->AddChild(multiButton_);
  const QoPicture right = TrianglePicture(false), down = TrianglePicture(true);
  triangle_ = new QoPictureButton(QoRect(30, 112, 45, 127), "triangle", &right, &down,
                                  new QoMessage(kTriangleClicked), QO_TWO_STATE_BUTTON);
  // ApplyExpansion reads the state from this value, so it has to be set before the call near the
  // end.
  triangle_->SetValue(expanded_);
  background->AddChild(triangle_);
  multiLabel_ = Label(background, QoRect(52, 112, 200, 128), "st3", "Multi-File Search:", true);

  stopAtEOFBox_ = Box(background, QoRect(8, 140, 170, 158), "eof", "Stop at EOF", kOptionChanged);
  stopAtEOFBox_->SetValue(settings.stopAtEOF);
  sourcesBox_ = Box(background, QoRect(8, 160, 170, 178), "sources", "Sources", kSourcesClicked);
  systemHeadersBox_ = Box(background, QoRect(8, 178, 170, 196), "systemHed", "System Headers",
                          kSystemHeadersClicked);
  projectHeadersBox_ = Box(background, QoRect(8, 196, 170, 214), "projectHed", "Project Headers",
                           kProjectHeadersClicked);
  // The box has no label of its own; the button beside it serves as one.
  otherBox_ = Box(background, QoRect(8, 218, 26, 236), "other", "", kOtherClicked);
  othersButton_ = new QoButton(QoRect(28, 216, 110, 238), "others", "Others...",
                               new QoMessage(kChooseOtherFiles));
  background->AddChild(othersButton_);
  // The choice of files is handled by the application, so the button's message goes there and not
  // to this window.
  if (qo_app) othersButton_->SetTarget(qo_app);

  fileList_ = new KzMultiFileListView(QoRect(0, 0, 196, 76), "list", QO_FOLLOW_LEFT_TOP,
                                      QO_WILL_DRAW | QO_NAVIGABLE);
  auto* focusBox = new KzFocusBox(QoRect(180, 138, 394, 220), "focus");
  background->AddChild(focusBox);
  fileListFrame_ = new QoScrollView("frame", fileList_, QO_FOLLOW_LEFT_TOP, 0, false, true);
  fileListFrame_->MoveTo(182, 140);
  background->AddChild(fileListFrame_);
  fileList_->SetFocusBox(focusBox);
  fileList_->AddFilter(new FindWindowDropFilter(this));
  fileList_->SetTarget(this);

  fileSetsLabel_ = Label(background, QoRect(182, 226, 244, 242), "st4", "File Sets:", false);
  fileSetsBar_ = new KzPictureMenuBar(
      QoRect(246, 224, 268, 244), "filesets", new QoPicture(RecentPicture(true)),
      new QoPicture(RecentPicture(false)), QO_FOLLOW_LEFT_TOP, QO_ITEMS_IN_ROW, false);
  fileSetsMenu_ = new QoPopUpMenu("filesets", false, false);
  // This item and the next must stay at 0 and 1, because DispatchMessage enables the one or the
  // other by its index.
  fileSetsMenu_->AddItem(new QoMenuItem("Save this File Set...", new QoMessage(kSaveFileSet)));
  fileSetsMenu_->AddItem(new QoMenuItem("Remove a File Set", new QoMessage(kRemoveFileSet)));
  fileSetsMenu_->AddSeparatorItem();
  fileSetsBar_->AddItem(fileSetsMenu_);
  background->AddChild(fileSetsBar_);

  // ready_ is still false, but multiButton_ exists, so the controls are set to their state without
  // multi-file search. Every control that SetMultiFile touches must have been made by now.
  SetMultiFile(false);
  engine_->SetListView(fileList_);
  // The engine gets the list itself, not its contents, so later changes to combined_ count for the
  // next run without another call.
  engine_->SetFiles(combined_.get());
  fileSets_->RebuildMenu(fileSetsMenu_, KzFileSetList::kFirstSetItem);
  ApplyExpansion();
  findField_->MakeFocus();
  // From here on WaitForInstance hands the window out, so everything that callers use must be in
  // place before this.
  ready_ = true;
  SetPulseRate(0);
}

// Messages

void KzFindWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kBuildViews: BuildViews(); return;
    case kSetFindString: {
      const void* bytes;
      ssize_t length;
      // Without the text there is nothing to set, and the present strings and options stay as they
      // are.
      if (message->FindData("Ascii", FourCC("TEXT"), &bytes, &length) != QO_OK) return;
      // The text is the find string unless "Findit" says false, which makes it the replacement.
      bool isFind = true;
      message->FindBool("Findit", &isFind);
      SetSearchText(static_cast<const char*>(bytes), int32_t(length), isFind);
      return;
    }
    case kFindStringInView: {
      void* pointer = nullptr;
      if (message->FindPointer("TextView", &pointer) != QO_OK || !pointer) return;
      const void* bytes;
      ssize_t length;
      // Here the text is optional: without it the search uses the string that the field already
      // has.
      if (message->FindData("Ascii", FourCC("TEXT"), &bytes, &length) == QO_OK) {
        bool isFind = true;
        message->FindBool("Findit", &isFind);
        SetSearchText(static_cast<const char*>(bytes), int32_t(length), isFind);
      }
      bool forward = false;
      message->FindBool("Forward", &forward);
      // The pointer is only compared: the view counts when a listed window still shows it. That
      // window may be calling in with its lock held, so it is tried, and the message tried again
      // later rather than waited for.
      for (QoWindow* listed : WindowListWindows()) {
        if (listed->LockWithTimeout(0) != QO_OK) {
          // The count travels in the message, so each request has its own. After 100 renewed tries
          // the request is dropped.
          const int32_t tries = message->GetInt32("Tries", 0);
          if (tries < kLockTries) {
            QoMessage again(*message);
            // AddInt32 would add a second value beside the old one, and GetInt32 would go on
            // reading the first.
            again.RemoveName("Tries");
            again.AddInt32("Tries", tries + 1);
            PostMessage(&again);
          }
          // Ends at the first busy window, even if the view belongs to a later one; the renewed
          // message goes through the list from the start.
          return;
        }
        KzIDETextView* view = SourceViewOf(listed);
        // Both locks are held for the search: this window's by its message loop, the text window's
        // by the try above.
        if (view == pointer) FindFromView(view, forward);
        listed->Unlock();
        if (view == pointer) return;
      }
      return;
    }
    // The search commands of a text window that hands them over to the find window: they act
    // on the view of the front text window.
    case kFindNextCommand:
    case kFindPreviousCommand:
    case kFindSelectionCommand:
    case kFindPreviousSelectionCommand:
    case kReplaceCommand:
    case kReplaceAndFindCommand:
    case kReplaceAndFindPreviousCommand:
    case kReplaceAllCommand: TextWindowCommand(message); return;
    case kCommandFindInNextFile:
    case kCommandFindInPreviousFile:
      if (!engine_->IsIdle()) return;
      settings_->forward = message->what == kCommandFindInNextFile;
      // Must follow the choice of direction and precede the call, since the engine picks the next
      // file by the direction in its own copy of the settings.
      CopySettings();
      engine_->FindInNextFile();
      return;
    case kFindCommand:
      findField_->SelectAll();
      findField_->MakeFocus();
      // Shown before it is activated, as a hidden window can't come to the front.
      if (IsHidden()) Show();
      Activate();
      KeepWindowOnScreen(this);
      return;
    case kFindClicked:
      // The shortcut and the retry of BatchFindInTarget send this message too, so a disabled
      // button alone does not keep it from arriving.
      if (!findButton_->IsEnabled()) return;
      settings_->forward = true;
      // Multi-file goes first: with both it and Batch on, the run does the listing over all files.
      // Only a plain search is left to the target text window.
      if (settings_->multiFile) {
        StartMultiFind();
      } else if (settings_->batch) {
        BatchFindInTarget();
      } else {
        PostToTarget(kFindNextCommand);
      }
      AddRecentString(recentFindsMenu_, true);
      return;
    case kReplaceClicked:
      if (!replaceButton_->IsEnabled()) return;
      PostToTarget(kReplaceCommand);
      AddRecentString(recentReplacesMenu_, false);
      return;
    case kReplaceAndFindClicked:
      if (!replaceAndFindButton_->IsEnabled()) return;
      PostToTarget(kReplaceAndFindCommand);
      AddRecentString(recentFindsMenu_, true);
      AddRecentString(recentReplacesMenu_, false);
      return;
    case kReplaceAllClicked:
      if (!replaceAllButton_->IsEnabled()) return;
      if (settings_->multiFile) {
        // Set before the start, which copies the settings to the engine. SearchDone clears it, so
        // that the next Find does not replace.
        settings_->replaceAll = true;
        settings_->forward = true;
        StartMultiFind();
      } else {
        PostToTarget(kReplaceAllCommand);
      }
      AddRecentString(recentFindsMenu_, true);
      AddRecentString(recentReplacesMenu_, false);
      return;
    case kTextChangedMessage:
      UpdateButtons();
      ResetMultiFileSearch();
      return;
    case kOptionChanged:
      // The settings are read first because UpdateButtons goes by settings_ and not by the boxes.
      ReadOptionBoxes();
      UpdateButtons();
      ResetMultiFileSearch();
      return;
    case kSourcesClicked:
    case kSystemHeadersClicked:
    case kProjectHeadersClicked: ToggleProjectFiles(message->what); return;
    case kOtherClicked:
      // A click here only takes files out. The box could not bring them back, so it is switched
      // off and disabled in the same step.
      RemoveFromCombinedList(others_.get(), true);
      otherBox_->SetValue(QO_CONTROL_OFF);
      otherBox_->SetEnabled(false);
      RefreshFileList();
      return;
    case kMultiFileClicked: SetMultiFile(multiButton_->Value() == 1); return;
    case kRecentFindChosen:
    case kRecentReplaceChosen: {
      void* source = nullptr;
      message->FindPointer("source", &source);
      auto* item = static_cast<QoMenuItem*>(source);
      if (!item) return;
      KzTextView* field = message->what == kRecentFindChosen ? findField_ : replaceField_;
      // The new text gets the same two updates as typed text, made directly below.
      field->SetText(item->Label());
      // The menu offers strings to copy and shows no current choice, so the mark is taken off
      // again.
      item->SetMarked(false);
      UpdateButtons();
      ResetMultiFileSearch();
      return;
    }
    case kSaveFileSet:
    case kFileSetChosen:
    case kSaveFileSetClosed:
    case kRemoveFileSet: HandleFileSetMessage(message); return;
    case kMarkRowClicked:
      // The next search starts at the row that was clicked. With restart off, Stop at EOF can then
      // confine it to that one file.
      engine_->ResetFileIndex();
      settings_->restart = false;
      return;
    case kAddOtherFiles: AddOtherFiles(message); return;
    case kProjectOpened: {
      void* project = nullptr;
      message->FindPointer("Project", &project);
      ProjectOpened(static_cast<QoWindow*>(project));
      return;
    }
    case kProjectClosed: ProjectClosed(); return;
    case kFindTextWindowClosed:
      // The closed window may have been the target, so the target is looked up anew before the
      // buttons are set by it.
      SetTarget(false);
      UpdateButtons();
      return;
    // This runs with the window locked, which lets StopMultiFind move the mark in the file list.
    case kCommandStopOperation: engine_->StopMultiFind(); return;
    case kTriangleClicked: ApplyExpansion(); return;
    case kUpdateButtons: UpdateButtons(); return;
    case kEditorColorsChanged: fileList_->DrawSelection(); return;
    default:
      if (!HandleWindowCommand(message, this)) QoWindow::MessageReceived(message);
  }
}

void KzFindWindow::TextWindowCommand(QoMessage* message) {
  // The window that sent it, when it says so and is still listed, else the front text window.
  // The pointer is only compared, never followed.
  void* sender = nullptr;
  message->FindPointer("TextWindow", &sender);
  for (QoWindow* listed : WindowListWindows()) {
    // Without a sender the first text window in the list is taken; with one, the others are passed
    // over. A sender that has left the list matches nothing, and the command has no effect.
    if (!dynamic_cast<KzTextWindow*>(listed) || (sender && listed != sender)) continue;
    // The window may be calling in with its lock held: it is tried, and the command tried again
    // later rather than waited for.
    if (listed->LockWithTimeout(0) != QO_OK) {
      const int32_t tries = message->GetInt32("Tries", 0);
      if (tries < kLockTries) {
        QoMessage again(*message);
        // The old count is removed first, or it would still be the one that is read.
        again.RemoveName("Tries");
        again.AddInt32("Tries", tries + 1);
        PostMessage(&again);
      }
      return;
    }
    if (KzIDETextView* view = SourceViewOf(listed)) {
      const uint32_t command = message->what;
      const void* bytes;
      ssize_t length;
      switch (command) {
        case kFindNextCommand:
        case kFindPreviousCommand: FindFromView(view, command == kFindNextCommand); break;
        case kFindSelectionCommand:
        case kFindPreviousSelectionCommand:
          // These two commands must bring the selected text along; without it no search is made,
          // rather than one for the previous string.
          if (message->FindData("Ascii", FourCC("TEXT"), &bytes, &length) == QO_OK) {
            FindSelectionFromView(view, static_cast<const char*>(bytes), int32_t(length),
                                  command == kFindSelectionCommand);
          }
          break;
        case kReplaceCommand: ReplaceFromView(view); break;
        case kReplaceAndFindCommand:
        case kReplaceAndFindPreviousCommand:
          ReplaceAndFindFromView(view, command == kReplaceAndFindCommand);
          break;
        case kReplaceAllCommand: ReplaceAllFromView(view); break;
        default: break;
      }
    }
    listed->Unlock();
    // One window at most gets the command, even when it has no source view.
    return;
  }
}

void KzFindWindow::DispatchMessage(QoMessage* message, QoHandler* handler) {
  const int32_t held = message->GetInt32("modifiers", 0);
  if (message->what == QO_KEY_DOWN) {
    const char* bytes = nullptr;
    message->FindString("bytes", &bytes);
    const char key = bytes ? bytes[0] : 0;
    QoView* focus = CurrentFocus();
    // Option or Control with Tab or Return types the character into the field.
    if ((key == QO_TAB || key == QO_ENTER) && (held & (QO_OPTION_KEY | QO_CONTROL_KEY)) && focus &&
        (focus == findField_ || focus == replaceField_)) {
      auto* field = static_cast<KzTextView*>(focus);
      int32_t start, end;
      field->GetSelection(&start, &end);
      // The selection is replaced, so its bytes don't count. A field with 255 bytes refuses the
      // character when nothing is selected, but takes it when three bytes are, since 252 remain.
      if (field->TextLength() - (end - start) >= kFindStringMax) return;
      field->Delete(start, end);
      field->Insert(start, std::string_view(&key, 1));
      // Tab and Return are one byte each, so the caret belongs one byte further.
      field->Select(start + 1, start + 1);
      field->SetChanged(true);
      // The key stops here, or Tab would also move the focus and Return would also press Find.
      return;
    }
    if (key == QO_BACKSPACE && focus == fileList_) {
      RemoveSelectedFiles();
      return;
    }
  } else if (message->what == QO_MOUSE_DOWN && handler == fileSetsBar_) {
    // Option or Control turns the menu from saving to removing. The items must be set before the
    // click is passed on below, which opens the menu, and optionHeld_ keeps the state for later.
    optionHeld_ = (held & (QO_OPTION_KEY | QO_CONTROL_KEY)) != 0;
    fileSetsMenu_->ItemAt(0)->SetEnabled(!optionHeld_);
    fileSetsMenu_->ItemAt(1)->SetEnabled(optionHeld_);
  }
  QoWindow::DispatchMessage(message, handler);
}

bool KzFindWindow::QuitRequested() {
  engine_->StopMultiFind();
  // The window really closes only when the whole application quits. Otherwise it is just hidden,
  // keeping its strings, options and file list for the next use.
  if (IDEApp* app = IDEApp::Instance(); app && app->IsQuitting()) return true;
  CloseSaveWindow();
  Hide();
  return false;
}

void KzFindWindow::WindowActivated(bool active) {
  if (active) {
    SetTarget(false);
    // ready_ is tested first because the fields are null before BuildViews. Over a field or the
    // list the cursor is left to that view.
    if (ready_ && !MouseIsOver(findField_) && !MouseIsOver(fileList_)) set_cursor(QO_HAND_CURSOR);
  } else {
    const QoAutolock held(findDataLock_);
    // Without a target, UpdateButtons turns the buttons off unless multi-file search is on, and
    // PostToTarget does nothing.
    target_ = nullptr;
    targetHasSelection_ = false;
  }
  UpdateButtons();
}

void KzFindWindow::Show() {
  QoWindow::Show();
  // Pulses are needed only while the window can be seen; Hide sets the rate back to 0.
  SetPulseRate(kPulseRate);
}

void KzFindWindow::Hide() {
  QoWindow::Hide();
  SetPulseRate(0);
}

// The state of the controls

bool KzFindWindow::FieldHasText(KzTextView* field) const { return field && field->TextLength(); }

void KzFindWindow::CopySettings() {
  FindSettings& settings = *settings_;
  // The fields hold the current strings and settings_ the current options. Each search has to call
  // this first, since the engine works from its own copy and sees no later change.
  CopyField(settings.findString, findField_->Text(), findField_->TextLength());
  CopyField(settings.replaceString, replaceField_->Text(), replaceField_->TextLength());
  // The whole struct is replaced, including singleFile, which the engine works out anew at the
  // start of a run.
  engine_->Settings() = settings;
}

void KzFindWindow::ReadOptionBoxes() {
  FindSettings& settings = *settings_;
  // Only options with a box are read. Direction, multi-file, restart and replace-all are set by
  // the handlers of the buttons.
  settings.batch = batchBox_->Value() == QO_CONTROL_ON;
  settings.wrap = wrapBox_->Value() == QO_CONTROL_ON;
  settings.ignoreCase = ignoreCaseBox_->Value() == QO_CONTROL_ON;
  settings.entireWord = entireWordBox_->Value() == QO_CONTROL_ON;
  settings.regexp = regexpBox_->Value() == QO_CONTROL_ON;
  settings.stopAtEOF = stopAtEOFBox_->Value() == QO_CONTROL_ON;
}

void KzFindWindow::UpdateButtons() {
  if (!ready_) return;
  // Guards the target and the three flags set below. Text windows read those flags under this lock
  // alone, without having to wait for the window.
  const QoAutolock held(findDataLock_);
  // A search in one text needs a target, while a multi-file search needs none. During a run all
  // four buttons are off.
  const bool active = (target_ || settings_->multiFile) && !searching_;
  const bool hasFind = FieldHasText(findField_);
  const bool batch = settings_->batch;
  hasFindString_ = hasFind;
  batchShown_ = batch;
  multiFileShown_ = settings_->multiFile;
  findButton_->SetEnabled(active && hasFind);
  replaceButton_->SetEnabled(active && targetHasSelection_);
  // A batch only lists matches, so the two commands that search and replace are off with it. Plain
  // Replace stays on, as it works on the present selection.
  replaceAndFindButton_->SetEnabled(active && hasFind && targetHasSelection_ && !batch);
  replaceAllButton_->SetEnabled(active && hasFind && !batch);
}

void KzFindWindow::SetTarget(bool post) {
  // The front text window of the list. Its selection is asked for only when its lock is free at
  // once, since it may be calling in with its lock held.
  QoWindow* front = nullptr;
  bool hasSelection = false;
  for (QoWindow* listed : WindowListWindows()) {
    if (!dynamic_cast<KzTextWindow*>(listed)) continue;
    front = listed;
    if (listed->LockWithTimeout(0) == QO_OK) {
      // When the lock is busy, the window still becomes the target but counts as having no
      // selection, so the replace buttons stay off until the next lookup.
      if (KzIDETextView* view = SourceViewOf(listed)) hasSelection = view->HasSelection();
      listed->Unlock();
    }
    // Only the first text window in the list matters, whether or not it could be locked.
    break;
  }
  {
    const QoAutolock held(findDataLock_);
    target_ = front;
    targetHasSelection_ = hasSelection;
  }
  // The message has the buttons updated later by the window's own thread. The callers here pass
  // false and call UpdateButtons themselves.
  if (post) PostMessage(kUpdateButtons);
}

void KzFindWindow::PostToTarget(uint32_t command) {
  // Held over both the test and the post, so that target_ can't be cleared between them.
  const QoAutolock held(findDataLock_);
  if (target_) target_->PostMessage(command);
}

void KzFindWindow::ResetMultiFileSearch() {
  // Makes the next run begin anew, even when Stop at EOF is on.
  settings_->restart = true;
  settings_->replaceAll = false;
  // The mark has to move first, because ResetFileIndex takes its index from the marked row. Before
  // BuildViews there is no list, and the index becomes 0.
  if (fileList_) fileList_->MarkRow(0);
  engine_->ResetFileIndex();
}

void KzFindWindow::SetSearchText(const char* text, int32_t length, bool isFind) {
  char copy[FindSettings::kStringSize];
  CopyField(copy, text, length);
  (isFind ? findText_ : replaceText_) = copy;
  KzTextView* field = isFind ? findField_ : replaceField_;
  // The text can arrive before the views are built; then only the string kept above changes.
  if (field) {
    field->SetText(copy);
    field->Invalidate();
  }
  // A string brought in from a text window is meant for that text, so multi-file search and,
  // below, Batch are turned off. FindFromView relies on this to search the view at once.
  SetMultiFile(false);
  ResetMultiFileSearch();
  if (settings_->batch) {
    settings_->batch = false;
    if (batchBox_) batchBox_->SetValue(QO_CONTROL_OFF);
  }
  UpdateButtons();
}

void KzFindWindow::SetMultiFile(bool on) {
  settings_->multiFile = on;
  // Before the views exist only the setting is kept. BuildViews calls this while ready_ is still
  // false, and multiButton_ lets that call through.
  if (!ready_ && !multiButton_) return;
  if (!on) {
    // The list is about to become inactive, so the focus must not stay on it.
    if (CurrentFocus() == fileList_) findField_->MakeFocus();
    CloseSaveWindow();
  }
  multiButton_->SetValue(on);
  // During a run these controls stay as StartMultiFind left them. SearchDone clears searching_ and
  // calls this again to bring them back.
  if (!searching_) {
    // The three project boxes have nothing to offer without an open project, even in a multi-file
    // search.
    const bool withProject = on && project_;
    sourcesBox_->SetEnabled(withProject);
    systemHeadersBox_->SetEnabled(withProject);
    projectHeadersBox_->SetEnabled(withProject);
    otherBox_->SetEnabled(on && others_->CountItems() > 0);
    SetLowerHalfEnabled(on);
  }
  UpdateButtons();
}

void KzFindWindow::SetLowerHalfEnabled(bool enabled) {
  // The category boxes are not set here, since they also depend on the project and on the user's
  // files.
  othersButton_->SetEnabled(enabled);
  stopAtEOFBox_->SetEnabled(enabled);
  fileList_->SetActive(enabled);
  fileSetsBar_->SetEnabled(enabled);
}

void KzFindWindow::ApplyExpansion() {
  const bool down = triangle_->Value() == 1;
  expanded_ = down;
  ResizeTo(Frame().Width(), down ? kExpandedHeight : kCollapsedHeight);
  // In the collapsed window these controls lie below the edge but still exist, so the keyboard
  // must be kept from reaching them.
  const bool usable = down && settings_->multiFile;
  for (QoView* view :
       {static_cast<QoView*>(stopAtEOFBox_), static_cast<QoView*>(sourcesBox_),
        static_cast<QoView*>(systemHeadersBox_), static_cast<QoView*>(projectHeadersBox_),
        static_cast<QoView*>(othersButton_), static_cast<QoView*>(fileList_)}) {
    // The list is not a QoControl and can't be asked whether it is enabled, so it goes by usable
    // alone.
    const bool enabled =
        view == fileList_ ? usable : usable && static_cast<QoControl*>(view)->IsEnabled();
    view->SetFlags(enabled ? view->Flags() | QO_NAVIGABLE : view->Flags() & ~QO_NAVIGABLE);
  }
  QoView* focus = CurrentFocus();
  // The limit is 135 - 20 = 115. Focus on Stop at EOF, at 140, moves to the find field, while the
  // triangle, at 112, keeps it.
  if (!down && focus && focus->Frame().top >= kCollapsedHeight - 20) findField_->MakeFocus();
}

void KzFindWindow::AddRecentString(QoMenu* menu, bool isFind) {
  KzTextView* field = isFind ? findField_ : replaceField_;
  if (!FieldHasText(field)) return;
  const std::string text(field->Text(), field->TextLength());
  // A string that is in the menu already is moved to the top below rather than listed twice.
  QoMenuItem* item = menu->FindItem(text.c_str());
  // The bound is 2 + 5 - 1 = 6, so the seventh item, which is the fifth string, makes the menu
  // full.
  if (!item && menu->CountItems() > kFirstRecentItem + kRecentStrings - 1) {
    // The oldest of five makes room.
    item = menu->ItemAt(kFirstRecentItem + kRecentStrings - 1);
    // The item is given the new string and used again, which keeps its message and target.
    item->SetLabel(text.c_str());
  }
  if (!item) {
    item = new QoMenuItem(text.c_str(),
                          new QoMessage(isFind ? kRecentFindChosen : kRecentReplaceChosen));
    // Inserted right after the separator, which pushes the older strings down.
    menu->AddItem(item, kFirstRecentItem);
    return;
  }
  menu->RemoveItem(item);
  menu->AddItem(item, kFirstRecentItem);
}

// Entry points of the text windows

bool KzFindWindow::HasFindString() {
  // These three answers come from the flags of the last UpdateButtons, so a text window can ask
  // while it holds its own lock and the find window is busy.
  const QoAutolock held(findDataLock_);
  return hasFindString_;
}

bool KzFindWindow::CanFindInOtherFiles() {
  const QoAutolock held(findDataLock_);
  return multiFileShown_ && !batchShown_ && hasFindString_;
}

bool KzFindWindow::CanFindAgain() {
  const QoAutolock held(findDataLock_);
  return !batchShown_ && hasFindString_;
}

bool KzFindWindow::FindFromView(STEngine* view, bool forward) {
  // TextWindowCommand calls in with this lock already held, while a text window may call without
  // it, so the lock must allow nesting.
  const QoAutolock held(this);
  // During a run the request is taken as handled and nothing is done; the settings of the run are
  // not disturbed.
  if (!engine_->IsIdle()) return true;
  settings_->forward = forward;
  if (settings_->multiFile) {
    StartMultiFind();
  } else {
    CopySettings();
    // A failed search is reported by the beep alone; the result here is true either way.
    engine_->FindInView(view, true);
  }
  AddRecentString(recentFindsMenu_, true);
  return true;
}

bool KzFindWindow::FindSelectionFromView(STEngine* view, const char* text, int32_t length,
                                         bool forward) {
  const QoAutolock held(this);
  // This also turns off multi-file search and Batch, so the call below searches this view. The
  // lock taken above covers both steps, so no other change comes between them.
  SetSearchText(text, length, true);
  return FindFromView(view, forward);
}

bool KzFindWindow::ReplaceFromView(KzIDETextView* view) {
  const QoAutolock held(this);
  // False here means that a run is going on, or else that the engine refused the replacement.
  if (!engine_->IsIdle()) return false;
  CopySettings();
  return engine_->ReplaceSelection(view);
}

void KzFindWindow::ReplaceAndFindFromView(KzIDETextView* view, bool forward) {
  const QoAutolock held(this);
  if (!engine_->IsIdle()) return;
  // The direction must be set before the copy, or the search after the replacement would go the
  // way of the previous one.
  settings_->forward = forward;
  CopySettings();
  engine_->ReplaceAndFind(view);
}

void KzFindWindow::ReplaceAllFromView(KzIDETextView* view) {
  const QoAutolock held(this);
  if (!engine_->IsIdle()) return;
  settings_->forward = true;
  CopySettings();
  // The engine replaces without wrapping, and beeps when it replaced nothing because there was no
  // match or the view can't be edited.
  engine_->ReplaceAllInView(view, true);
}

// Multi-file runs and batches

void KzFindWindow::StartMultiFind() {
  if (!engine_->IsIdle()) return;
  CopySettings();
  engine_->StartMultiFind();
  // Cleared after the engine has its copy, so the restart counts for this run only.
  settings_->restart = false;
  if (engine_->IsIdle()) return;  // it could not be started
  // Set before the controls are disabled; from now on SetMultiFile leaves them alone and
  // UpdateButtons keeps its four off.
  searching_ = true;
  for (QoControl* control :
       {static_cast<QoControl*>(findButton_), static_cast<QoControl*>(replaceButton_),
        static_cast<QoControl*>(replaceAndFindButton_), static_cast<QoControl*>(replaceAllButton_),
        static_cast<QoControl*>(sourcesBox_), static_cast<QoControl*>(systemHeadersBox_),
        static_cast<QoControl*>(projectHeadersBox_), static_cast<QoControl*>(otherBox_)}) {
    control->SetEnabled(false);
  }
  SetLowerHalfEnabled(false);
}

void KzFindWindow::SearchDone(bool found) {
  const QoAutolock held(this);
  // After a batch or a fruitless search the next one starts at the first file. After a match the
  // place is kept, so that Find again goes on from there.
  if (settings_->batch || !found) ResetMultiFileSearch();
  settings_->replaceAll = false;
  // Must follow the reset above, which sets restart to true.
  settings_->restart = false;
  searching_ = false;
  // Called with the present value to enable the controls again, which works only because
  // searching_ is false by now.
  SetMultiFile(settings_->multiFile);
}

void KzFindWindow::BatchFindInTarget() {
  const QoAutolock held(findDataLock_);
  if (!target_ || !engine_->IsIdle()) return;
  // The target may be calling in with its own lock held, waiting for ours: it is tried, and the
  // click is tried again later rather than waited for.
  if (target_->LockWithTimeout(0) != QO_OK) {
    // Posts the same message as the Find button, so the whole choice of search is made again. A
    // message by code alone carries no count, so the tries are counted in a member.
    if (++batchTries_ < kLockTries) PostMessage(FourCC("Find"));
    return;
  }
  batchTries_ = 0;
  settings_->forward = true;
  CopySettings();
  // The cast holds because SetTarget stores only windows that it found to be a KzTextWindow. The
  // target stays locked until the listing is done, so its text can't change under the search.
  engine_->BatchFindInWindow(static_cast<KzTextWindow*>(target_));
  target_->Unlock();
}

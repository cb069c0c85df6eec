// The info strip of a text window, the go-to-line window, the pop-up menu that opens upward,
// and the function pop-up.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzPathMenu.h"
#include "ide/editor/window/EditorWindows.h"
#include "platform/app/Application.h"
#include "platform/display/Keys.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/TextView.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

namespace {

// Marks items whose choice is handled by the code that opened the menu, from the item Go returns,
// and not by a message.
constexpr uint32_t kNothing = FourCC("nuLL");
// This code, kToggleStyling and kGoToLineClosed are matched by the text window's MessageReceived,
// which declares them again in TextWindow.cpp. Change them in both places.
constexpr uint32_t kSetLineEnds = FourCC("SetF");
constexpr uint32_t kToggleStyling = FourCC("SynC");
constexpr uint32_t kOkay = FourCC("OKOk");
constexpr uint32_t kCancel = FourCC("CANc");
constexpr uint32_t kGoToLineClosed = FourCC("GTCo");
constexpr uint32_t kIconType = FourCC("ICON");
constexpr float kIconWidth = 18, kIconHeight = 13;
// Where the line number starts. The last icon ends at x = 75 (1 + 3 * 19 + 17), so the text stays
// clear of the icons.
constexpr float kLineArea = 83;

const rgb_color kStripColor = {217, 217, 217, 255};
const rgb_color kEdgeColor = {144, 144, 144, 255};

// The strip's twelve icons, loaded once from the application's resources.
KzList<QoBitmap*>& Icons() {
  // The lambda runs once, on the first call, even if several threads arrive together. The bitmaps
  // then stay for the life of the process and are shared by all strips.
  static KzList<QoBitmap*>* icons = [] {
    auto* list = new KzList<QoBitmap*>(12);
    QoResources resources;
    entry_ref app;
    QoFile file;
    const bool found = qo_app && qo_app->GetAppRef(&app) == QO_OK &&
                       file.SetTo(&app, QO_READ_ONLY) == QO_OK && resources.SetTo(&file) == QO_OK;
    // The position in the list is the id less 200, and IconBitmap relies on it: pairs of normal
    // and pressed images, with three pairs for the lock at 6, 8 and 10.
    for (int32_t id = 200; id < 212; id++) {
      // When the resources can't be opened, nulls fill the list so that the positions still hold.
      // DrawIcon skips a null bitmap.
      list->AddItem(found
                        ? MakeBitmapFromResource(&resources, kIconType, id, kIconWidth, kIconHeight)
                        : nullptr);
    }
    return list;
  }();
  return *icons;
}

// Atomic because it is one setting for all windows, read by whichever window's thread opens a
// function pop-up.
std::atomic<bool> sortByName{false};

}  // namespace

// The pop-up menu

KzPopupMenu::KzPopupMenu(const char* name, bool radioMode, bool labelFromMarked)
    : QoPopUpMenu(name, radioMode, labelFromMarked) {
  const QoFont plain = QoFont::Plain();
  SetFont(&plain);
}

void KzPopupMenu::SetAnchor(QoPoint point) { anchor = point; }

// The anchor is the menu's bottom left corner: with an anchor at y = 500 and a menu 120 high, the
// top comes to 380. An anchor of (0, 0) counts as none and leaves the place to the base class.
std::optional<QoPoint> KzPopupMenu::ScreenLocation() {
  if (anchor == QoPoint(0, 0)) return QoPopUpMenu::ScreenLocation();
  // The height depends on the items, so they must all be added before this is asked for.
  const QoRect size = LayOutItems();
  return QoPoint(anchor.x, anchor.y - size.Height());
}

// The function pop-up

void KzFunctionPopup::SetSortByName(bool on) { sortByName = on; }

KzFunctionPopup::KzFunctionPopup(KzIDETextView* view, QoWindow* window, bool alternate)
    : KzPopupMenu("functionpopup", false, false), view(view) {
  int32_t start, end;
  view->GetSelection(&start, &end);
  functions = std::make_unique<FunctionList>(view->Text(), start,
                                             FileKindOfName(window->Title().c_str()), true);
  auto addNotice = [this](const char* label) {
    auto* item = new QoMenuItem(label, new QoMessage(kNothing));
    item->SetEnabled(false);
    AddItem(item);
  };
  // A negative count means the file kind has no function list, and zero means that none were
  // found. Either way the menu holds one disabled notice.
  if (functions->Count() < 0) {
    addNotice("Not a source file");
    return;
  }
  if (functions->Count() == 0) {
    addNotice("No functions defined");
    return;
  }
  // The modifier key reverses the setting: with sorting by name on, holding it keeps the list in
  // the order it was built, and with sorting off it sorts.
  if (alternate != sortByName.load()) functions->SortByName();
  for (int32_t i = 0; i < functions->Count(); i++) {
    const FunctionEntry& entry = functions->EntryAt(i);
    // A separator takes up one menu position just as its entry takes one in the list, so menu and
    // list indexes stay equal. ItemChosen depends on this.
    if (strcmp(entry.name, "-") == 0) {
      AddSeparatorItem();
      continue;
    }
    auto* item = new QoMenuItem(entry.name, new QoMessage(kNothing));
    item->SetMarked(entry.flags & FunctionEntry::kHoldsCaret);
    AddItem(item);
  }
}

KzFunctionPopup::~KzFunctionPopup() = default;

void KzFunctionPopup::AttachedToWindow() { KzPopupMenu::AttachedToWindow(); }

void KzFunctionPopup::ItemChosen(QoMenuItem* item) {
  const int32_t index = IndexOf(item);
  // Also turns away the notice items: they sit at index 0 while the count is 0 or negative.
  if (index < 0 || index >= functions->Count()) return;
  const FunctionEntry& entry = functions->EntryAt(index);
  view->ShowWithLeadingComment(entry.nameStart, entry.nameEnd);
}

// The info strip

KzTextInfoView::KzTextInfoView(QoRect frame, KzTextWindow* window, KzIDETextView* view)
    : QoView(frame, "info", QO_FOLLOW_LEFT | QO_FOLLOW_BOTTOM, QO_WILL_DRAW | QO_PULSE_NEEDED),
      textView(view),
      textWindow(window) {
  // Loads the shared icons while the strip is being made, so that the first drawing need not read
  // the resources.
  Icons();
  const QoFont bold = QoFont::Bold();
  SetFont(&bold);
}

KzTextInfoView::~KzTextInfoView() = default;

void KzTextInfoView::AttachedToWindow() { SetViewAndLowColor(this, kStripColor); }

// Icons are 19 apart and 18 wide, which leaves one free column between them. Icon 2, for example,
// covers x from 39 to 56. MouseDown tests clicks against the same frames.
QoRect KzTextInfoView::IconFrame(int32_t icon) {
  const float left = 1 + icon * 19;
  return QoRect(left, 1, left + kIconWidth - 1, kIconHeight);
}

const QoBitmap* KzTextInfoView::IconBitmap(int32_t icon, bool pressed) const {
  int32_t index = icon * 2;
  // The lock has three looks for four states: 1 takes the pair at 6, 2 the pair at 10, and both 0
  // and 3 the pair at 8.
  if (icon == kLock) {
    const int32_t state = textWindow->LockState();
    index = state == 1 ? 6 : state == 2 ? 10 : 8;
  }
  return Icons().ItemAt(index + (pressed ? 1 : 0));
}

void KzTextInfoView::DrawIcon(int32_t icon, bool pressed) {
  const QoBitmap* bitmap = IconBitmap(icon, pressed);
  if (!bitmap) return;
  // Over the strip, which shows through the icon's corners.
  const drawing_mode mode = DrawingMode();
  SetDrawingMode(QO_OP_OVER);
  DrawBitmap(bitmap, IconFrame(icon).LeftTop());
  SetDrawingMode(mode);
}

void KzTextInfoView::Draw(QoRect update) {
  const QoRect bounds = Bounds();
  // The line area is painted only if the update reaches it. It is filled first, because a shorter
  // number would otherwise leave digits of the old one behind.
  if (update.right >= kLineArea) {
    SetHighColor(kStripColor);
    FillRect(QoRect(kLineArea, 1, bounds.right, bounds.bottom));
    SetHighColor({0, 0, 0, 255});
    DrawString("Line " + std::to_string(lineNumber), QoPoint(kLineArea, 12));
  }
  for (int32_t icon = kHeader; icon <= kLock; icon++) DrawIcon(icon, false);
  SetHighColor(kEdgeColor);
  StrokeLine(QoPoint(bounds.left, bounds.top), QoPoint(bounds.right, bounds.top));
}

// Polls the caret, so the text view need not report its moves. The window turns pulses on when it
// becomes active and off when it does not, so the number follows the caret only in the active
// window.
void KzTextInfoView::Pulse() {
  int32_t start, end;
  textView->GetSelection(&start, &end);
  // SourceLineOf counts from 0, the strip from 1. An unchanged line returns below without any
  // redrawing.
  const int32_t line = textView->SourceLineOf(start) + 1;
  if (line == lineNumber) return;
  lineNumber = line;
  Invalidate(QoRect(kLineArea, 1, Bounds().right, Bounds().bottom));
}

void KzTextInfoView::MouseDown(QoPoint where) {
  for (int32_t icon = kHeader; icon <= kLock; icon++) {
    if (IconFrame(icon).Contains(where)) {
      DrawIcon(icon, true);
      // Brings the pressed icon to the screen before RunPopup, which does not return until the
      // menu is closed.
      Window()->UpdateIfNeeded();
      RunPopup(icon);
      DrawIcon(icon, false);
      Invalidate(IconFrame(icon));
      return;
    }
  }
  // A click beside the icons opens the path pop-up, which needs a file. An untitled window does
  // nothing.
  if (!textWindow->HasFile()) return;
  entry_ref ref;
  if (textWindow->GetRef(&ref) != QO_OK) return;
  KzPathPopup popup("path", &ref);
  if (QoMenuItem* item = popup.Go(textWindow->Frame().LeftTop() + QoPoint(0, 3))) {
    popup.InvokeItem(item);
  }
}

void KzTextInfoView::RunPopup(int32_t icon) {
  const QoRect frame = IconFrame(icon);
  // Just right of the icon and a little above its bottom edge: for the function icon, whose frame
  // ends at (37, 13), this is (40, 10) in the strip, turned into screen coordinates.
  const QoPoint anchor = ConvertToScreen(QoPoint(frame.right + 3, frame.bottom - 3));
  const QoMessenger window(textWindow);
  // Needs a filled menu, since the anchor is turned into a top left corner from the menu's height.
  // Gives null when nothing is chosen.
  auto run = [&](KzPopupMenu& menu) {
    menu.SetAnchor(anchor);
    return menu.Go(*menu.ScreenLocation());
  };
  switch (icon) {
    case kHeader: {
      KzPopupMenu menu("header", false, false);
      textWindow->FillHeaderPopup(&menu);
      menu.SetTargetForItems(window);
      if (QoMenuItem* item = run(menu)) item->Invoke(textWindow);
      break;
    }
    case kFunctions: {
      const bool alternate = modifiers() & (QO_CONTROL_KEY | QO_OPTION_KEY);
      KzFunctionPopup menu(textView, textWindow, alternate);
      // The choice is handled right here in the window's thread, while the menu and its function
      // list still exist.
      if (QoMenuItem* item = run(menu)) menu.ItemChosen(item);
      break;
    }
    case kFileType: {
      KzPopupMenu menu("filetypes", false, false);
      auto* styling = new QoMenuItem("Syntax Styling", new QoMessage(kToggleStyling));
      styling->SetMarked(textView->SyntaxStyling());
      menu.AddItem(styling);
      menu.AddSeparatorItem();
      // The position of a label is the "EOLType" value the text window stores as its line end
      // kind, so reordering the labels changes what they do.
      const char* labels[] = {"Qo", "Macintosh", "DOS"};
      for (int32_t kind = 0; kind < 3; kind++) {
        auto* message = new QoMessage(kSetLineEnds);
        message->AddInt32("EOLType", kind);
        auto* item = new QoMenuItem(labels[kind], message);
        item->SetMarked(textWindow->LineEndKind() == kind);
        menu.AddItem(item);
      }
      menu.SetTargetForItems(window);
      if (QoMenuItem* item = run(menu)) item->Invoke(textWindow);
      break;
    }
    default: {
      KzPopupMenu menu("lockstate", false, false);
      const int32_t state = textWindow->LockState();
      const char* labels[] = {"Lock File", "Unlock File", "Read Only File", "Unsaved File"};
      // The lock state picks the label. Only states 0 and 1 can be toggled, so the other two show
      // as disabled text. The clamp keeps an unexpected state inside the four labels.
      auto* item = new QoMenuItem(labels[std::clamp(state, 0, 3)], new QoMessage(kNothing));
      item->SetEnabled(state == 0 || state == 1);
      menu.AddItem(item);
      if (run(menu)) textWindow->ToggleFileLock();
      // Redraws the strip, because toggling may have changed which lock icon belongs there.
      Invalidate();
      break;
    }
  }
}

// The go-to-line window

KzGoToLineWindow::KzGoToLineWindow(KzTextWindow* window, QoPoint where)
    : QoWindow(QoRect(where.x, where.y, where.x + 210, where.y + 70), "GoToLine Window",
               QO_TITLED_WINDOW, QO_NOT_RESIZABLE | QO_NOT_ZOOMABLE),
      textWindow(window) {
  auto* top = new QoView(Bounds(), "ourtopview", QO_FOLLOW_ALL, QO_WILL_DRAW);
  SetViewAndLowColor(top, {235, 235, 235, 255});
  AddChild(top);
  auto* label = new QoStringView(QoRect(6, 10, 142, 26), "label", "Go To Line Number:");
  const QoFont bold = QoFont::Bold();
  label->SetFont(&bold);
  top->AddChild(label);
  numberField = new QoTextView(QoRect(0, 0, 48, 16), "Name", QoRect(2, 1, 46, 15),
                               QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW | QO_NAVIGABLE);
  numberField->SetFont(&bold);
  // Five bytes allow numbers up to 99999.
  numberField->SetMaxBytes(5);
  DisallowControlChars(numberField);
  auto* box =
      new QoScrollView("box", numberField, QO_FOLLOW_LEFT_TOP, 0, false, false, QO_PLAIN_BORDER);
  box->MoveTo(148, 9);
  top->AddChild(box);
  numberField->SetText("1");
  numberField->SelectAll();
  auto* cancel = new QoButton(QoRect(50, 38, 120, 60), "Cancel", "Cancel", new QoMessage(kCancel));
  auto* okay = new QoButton(QoRect(130, 38, 200, 60), "OK", "OK", new QoMessage(kOkay));
  cancel->SetTarget(QoMessenger(this));
  okay->SetTarget(QoMessenger(this));
  top->AddChild(cancel);
  top->AddChild(okay);
  SetDefaultButton(okay);
  numberField->MakeFocus(true);
}

KzGoToLineWindow::~KzGoToLineWindow() = default;

void KzGoToLineWindow::MessageReceived(QoMessage* message) {
  switch (message->what) {
    case kOkay: {
      long number;
      // Text that does not start with a number, or an empty field, beeps and leaves the window
      // open for another try.
      if (sscanf(numberField->Text(), "%ld", &number) != 1) {
        beep();
        break;
      }
      QoMessage go(kGoToPosition);
      // The field counts from 1, the message from 0: 12 is sent as 11, and both 1 and 0 are sent
      // as 0. The clamp also keeps the value within 32 bits.
      go.AddInt32("LineNumber", int32_t(std::clamp<long>(number - 1, 0, INT32_MAX)));
      textWindow->PostMessage(&go);
      break;
    }
    case kCancel: PostMessage(QO_QUIT_REQUESTED); break;
    default: QoWindow::MessageReceived(message); break;
  }
}

// Does not let the window quit by itself. It hides and tells the text window, which quits it and
// clears its own pointer, so that pointer is not left dangling.
bool KzGoToLineWindow::QuitRequested() {
  textWindow->PostMessage(kGoToLineClosed);
  Hide();
  return false;
}

void KzGoToLineWindow::WindowActivated(bool active) {
  if (!active) return;
  // Typing a new number replaces the last one, since the window stays open after OK.
  numberField->SelectAll();
  QoPoint where;
  uint32_t buttons;
  numberField->GetMouse(&where, &buttons);
  if (!numberField->Bounds().Contains(where)) set_cursor(QO_HAND_CURSOR);
}

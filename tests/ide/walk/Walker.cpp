/*
 * Plays a list of seeded actions against the running IDE and stops at the first mismatch. Run
 * hands an action to Act, answers the dialogs it raised, lets the driver settle, and has Check
 * compare the text windows with the models. Typing and deleting go through Before and Typed, which
 * carry the model forward; actions that may change texts in other ways call Forget, and the next
 * Check adopts the texts as they are. Take uses up an action's random number piece by piece, so
 * the order of the draws is part of what a seed means.
 */
#include "tests/ide/walk/Walker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ide/app/application/IDEApp.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/scripting/ScriptHandler.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/windows/ProjectWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Messenger.h"
#include "platform/display/Keys.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Desktop.h"
#include "platform/interface/Menu.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Path.h"

namespace {

namespace fs = std::filesystem;

// How often each kind comes, out of the sum.
constexpr std::pair<WalkKind, int> kWeights[] = {
    {WalkKind::Type, 30},  {WalkKind::Delete, 10}, {WalkKind::Move, 12}, {WalkKind::CommandKey, 8},
    {WalkKind::Click, 10}, {WalkKind::Drag, 3},    {WalkKind::Menu, 8},  {WalkKind::Drop, 2},
    {WalkKind::Script, 4}, {WalkKind::Save, 7},    {WalkKind::Open, 2},  {WalkKind::Activate, 3},
    {WalkKind::Close, 1},
};

// Indexed by the integer value of WalkKind, so the names must stay in the order of the
// enumerators.
constexpr const char* kKindNames[] = {"type", "delete",   "move", "command key", "click",
                                      "drag", "menu",     "drop", "script",      "save",
                                      "open", "activate", "close"};

// Characters whose typing inserts just themselves: no line end, which indents, and no brace, which
// may move its line.
constexpr std::string_view kTyped = "abcdefghijklmnopqrstuvwxyzABCXYZ0123456789 ;,.+-*=()_";
// Command keys: all but Quit's.
constexpr std::string_view kCommandKeys = "abcdefghijklmnoprstuvwxyz0123456789[]=-,./;'";
constexpr char kMoves[] = {QO_LEFT_ARROW, QO_RIGHT_ARROW, QO_UP_ARROW, QO_DOWN_ARROW,
                           QO_HOME,       QO_END,         QO_PAGE_UP,  QO_PAGE_DOWN};
constexpr uint32_t kMoveModifiers[] = {0,
                                       QO_SHIFT_KEY,
                                       QO_COMMAND_KEY,
                                       QO_OPTION_KEY,
                                       QO_SHIFT_KEY | QO_COMMAND_KEY,
                                       QO_SHIFT_KEY | QO_OPTION_KEY};
// Menu items that end the IDE or start another program.
constexpr std::string_view kShunned[] = {"Quit",       "Run",     "Debug",  "Print",
                                         "Page Setup", "Open in", "Show in"};

// Takes the next few bits of a choice.
uint64_t Take(uint64_t& choice, uint64_t range) {
  // The choice is read as a number of mixed radix: 1000 with a range of 64 gives 40 and leaves 15
  // for the next draw. A used-up choice of 0 goes on giving 0. The range must not be 0, which is
  // why callers check for empty lists first.
  const uint64_t value = choice % range;
  choice /= range;
  return value;
}

// A file that can't be opened reads as an empty string, so a missing file shows up as a
// difference, not as an error of its own. Binary mode keeps the line ends as they are stored.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps a failure on one line: at most 80 bytes of the text, its line ends spelled out, and dots
// when something was cut off.
std::string Quoted(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 80)) {
    if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + (text.size() > 80 ? "..." : "");
}

// Where two texts first differ, to show.
std::string Difference(const std::string& want, const std::string& have) {
  // Ends at the size of the shorter text when one is a prefix of the other, so "ab" against "abc"
  // differ at byte 2.
  size_t at = 0;
  while (at < want.size() && at < have.size() && want[at] == have[at]) at++;
  // Starts up to 20 bytes early for context: a difference at byte 50 is shown from byte 30, one at
  // byte 5 from the beginning. The start never passes the end of either text, as substr requires.
  const size_t from = at > 20 ? at - 20 : 0;
  std::ostringstream out;
  out << "at byte " << at << " of " << want.size() << "/" << have.size() << ": want \""
      << Quoted(want.substr(from)) << "\", have \"" << Quoted(have.substr(from)) << "\"";
  return out.str();
}

// Locks a window if it still exists.
template <class Function>
bool WithWindow(QoWindow* window, Function function) {
  // The messenger finds out whether the window is still there and locks it in one step. On false
  // the function has not run, and what it would have filled in keeps its initial values.
  QoLooper* looper = QoMessenger(window).LockTarget();
  if (!looper) return false;
  function();
  looper->Unlock();
  return true;
}

// Draws a point in thousandths of the view's size, in the coordinates that the driver clicks at.
// Two draws are taken even if the window has gone, so later draws don't shift.
QoPoint RandomPointIn(Driver& driver, QoView* view, uint64_t& choice) {
  QoRect bounds;
  QoPoint corner;
  WithWindow(view->Window(), [&] {
    bounds = view->Bounds();
    corner = driver.PointIn(view, bounds.LeftTop());
  });
  // Stays a pixel inside the edges: a draw of 500 in a view 202 wide gives 0.5 * 200 + 1 = 101.
  // The lower bound of 1 keeps a very narrow view from giving a negative span.
  const float x = float(Take(choice, 1000)) / 1000 * std::max(1.0f, bounds.Width() - 2) + 1;
  const float y = float(Take(choice, 1000)) / 1000 * std::max(1.0f, bounds.Height() - 2) + 1;
  return QoPoint(corner.x + x, corner.y + y);
}

}  // namespace

// Each step takes exactly two numbers from the generator, one for the kind and one for the choice,
// so a larger count only adds steps at the end.
std::vector<WalkAction> WalkActions(uint64_t seed, int32_t count) {
  std::mt19937_64 random(seed);
  int total = 0;
  // The weights add up to 100, so each one reads as a percentage.
  for (const auto& [kind, weight] : kWeights) total += weight;
  std::vector<WalkAction> actions;
  for (int32_t step = 0; step < count; step++) {
    int pick = int(random() % uint64_t(total));
    WalkKind kind = WalkKind::Type;
    for (const auto& [each, weight] : kWeights) {
      // Walks down the table until the pick is used up: 35 less 30 for Type leaves 5, and less 10
      // for Delete falls below 0, so the kind is Delete.
      if ((pick -= weight) < 0) {
        kind = each;
        break;
      }
    }
    actions.push_back({kind, random()});
  }
  return actions;
}

std::string Describe(const WalkAction& action) {
  std::ostringstream out;
  out << "{WalkKind::" << kKindNames[int(action.kind)] << ", 0x" << std::hex << action.choice
      << "}";
  return out.str();
}

Walker::Walker(Driver& driver, std::string folder) : driver_(driver), folder_(std::move(folder)) {}

// In the order in which they were made, which a seed repeats, as their addresses are not.
std::vector<QoWindow*> Walker::Windows() {
  std::vector<QoWindow*> windows = driver_.ShownWindows();
  std::ranges::sort(windows, {}, [](QoWindow* window) { return window->ScreenSurface().Id(); });
  return windows;
}

// Keeps the order of Windows, so an index picks the same text window when a seed is run again.
std::vector<KzTextWindow*> Walker::TextWindows() {
  std::vector<KzTextWindow*> texts;
  for (QoWindow* window : Windows()) {
    if (auto* text = dynamic_cast<KzTextWindow*>(window)) texts.push_back(text);
  }
  return texts;
}

// Brings the chosen text window to the front and waits until that has taken effect, so that the
// keys sent next go there. Callers draw from a fixed 64 and the remainder is taken here: 40 with
// three windows gives index 1. The rest of the choice thus doesn't depend on how many windows are
// open.
KzTextWindow* Walker::PickText(uint64_t choice) {
  std::vector<KzTextWindow*> texts = TextWindows();
  if (texts.empty()) return nullptr;
  KzTextWindow* window = texts[choice % texts.size()];
  driver_.Activate(window);
  driver_.Settle();
  return window;
}

std::string Walker::Run(const std::vector<WalkAction>& actions) {
  driver_.Settle();
  // On a new walker no model is known yet, so this first check can't fail; it records the texts
  // that the later steps are compared with.
  if (std::string failure = Check("the start"); !failure.empty()) return failure;
  for (const WalkAction& action : actions) {
    // Logged before the action runs, so that after a hang the last line names the step that caused
    // it.
    if (std::getenv("WALK_LOG"))
      std::fprintf(stderr, "%d %s\n", done_ + 1, Describe(action).c_str());
    std::string failure = Act(action);
    // Act worked on a copy of the choice, so the answers are drawn from the whole number again.
    // Even a Save or Close that has answered its own dialogs comes through here, which then finds
    // nothing left to do.
    if (failure.empty()) failure = AnswerWhatIsUp(action.choice);
    driver_.Settle();
    if (failure.empty()) failure = Check(kKindNames[int(action.kind)]);
    // Counted before the failure is reported, so the number starts at 1 and agrees with the log.
    ++done_;
    if (!failure.empty()) return "step " + std::to_string(done_) + ": " + failure;
  }
  return {};
}

// Carries out one action. An empty result means that it was done or that there was nothing to do
// it to, such as no text window; only Script, Save and Close can report a failure from here.
std::string Walker::Act(const WalkAction& action) {
  uint64_t choice = action.choice;
  switch (action.kind) {
    case WalkKind::Type: {
      KzTextWindow* window = PickText(Take(choice, 64));
      if (!window) return {};
      std::string typed;
      // One to eight characters. Eight draws out of 53 need about 46 bits, and with the 9 bits
      // drawn before them they still fit in the 64 of a choice.
      for (uint64_t n = 1 + Take(choice, 8); n > 0; n--)
        typed += kTyped[Take(choice, kTyped.size())];
      // The selection has to be read before the keys are sent, because typing moves it.
      const Caret caret = Before(window);
      driver_.Type(typed);
      Typed(window, caret, typed, 0);
      return {};
    }
    case WalkKind::Delete: {
      KzTextWindow* window = PickText(Take(choice, 64));
      if (!window) return {};
      // One in three deletes forward, the others backward.
      const char key = Take(choice, 3) == 0 ? QO_DELETE : QO_BACKSPACE;
      const Caret caret = Before(window);
      driver_.PressKey(key);
      Typed(window, caret, {}, key);
      return {};
    }
    case WalkKind::Move: {
      if (!PickText(Take(choice, 64))) return {};
      const char key = kMoves[Take(choice, std::size(kMoves))];
      // No Forget here: moving the caret must leave the text alone, and the next Check fails if it
      // didn't.
      driver_.PressKey(key, kMoveModifiers[Take(choice, std::size(kMoveModifiers))]);
      return {};
    }
    case WalkKind::CommandKey: {
      std::vector<QoWindow*> windows = Windows();
      if (windows.empty()) return {};
      driver_.Activate(windows[Take(choice, windows.size())]);
      driver_.Settle();
      const uint32_t shift = Take(choice, 3) == 0 ? QO_SHIFT_KEY : 0;
      driver_.PressKey(kCommandKeys[Take(choice, kCommandKeys.size())], QO_COMMAND_KEY | shift);
      // A command may change the text of a window other than the one that got the key, so all
      // models are given up.
      Forget();
      return {};
    }
    case WalkKind::Click:
    case WalkKind::Drag: {
      std::vector<QoWindow*> windows = Windows();
      if (windows.empty()) return {};
      QoWindow* window = windows[Take(choice, windows.size())];
      QoView* target = nullptr;
      bool isText = false;
      // The views are looked up under the window's lock. The target stays null if the window has
      // closed or has nothing to click in.
      WithWindow(window, [&] {
        if (auto* text = dynamic_cast<KzTextWindow*>(window)) {
          target = text->TextView();
          isText = true;
        } else if (auto* project = dynamic_cast<KzProjectWindow*>(window))
          target = project->ProjectView();
        else if (!window->Children().empty())
          target = window->Children()[0];
      });
      if (!target) return {};
      const QoPoint from = RandomPointIn(driver_, target, choice);
      // The other windows' lists track the held button, and a build waits for the message
      // window's: only the texts and the project list are pressed for longer.
      const bool holds = isText || dynamic_cast<KzProjectView*>(target);
      if (!holds) {
        driver_.QuickClick(from);
        Forget();
      } else if (action.kind == WalkKind::Drag) {
        driver_.Drag(from, RandomPointIn(driver_, target, choice));
        // Dragging a selection can move text, which the model doesn't follow.
        Forget();
      } else if (Take(choice, 4) == 0) {
        driver_.DoubleClick(from);
        Forget();
      } else {
        // The click may close the window: a button of an alert.
        driver_.Click(from);
        // A single click in a text only places the caret, so the models stay and Check verifies
        // that nothing changed. The flag was read before the click, so a window that has closed is
        // not touched here.
        if (!isText) Forget();
      }
      return {};
    }
    case WalkKind::Menu: {
      // A title of a window's menu bar, and an item of its menu as the opened menu labels it.
      std::vector<QoWindow*> windows = Windows();
      if (windows.empty()) return {};
      QoWindow* chosen = windows[Take(choice, windows.size())];
      std::string title;
      int32_t menuIndex = -1;
      WithWindow(chosen, [&] {
        const QoMenuBar* bar = chosen->KeyMenuBar();
        if (!bar || bar->CountItems() == 0) return;
        menuIndex = int32_t(Take(choice, bar->CountItems()));
        title = bar->ItemAt(menuIndex)->Label();
      });
      // Still empty if the window has closed, has no menu bar, or has an empty one.
      if (title.empty()) return {};
      driver_.Activate(chosen);
      driver_.ChooseFromMenuBar(chosen, {title});
      // The window tracks its open menu holding its lock: the items are read from the menu.
      std::vector<std::string> labels = driver_.OpenMenuItems();
      // Compares beginnings, so "Print" also rules out a label such as "Print...".
      std::erase_if(labels, [](const std::string& label) {
        return std::ranges::any_of(kShunned,
                                   [&](std::string_view word) { return label.find(word) == 0; });
      });
      const std::string label = labels.empty() ? "" : labels[Take(choice, labels.size())];
      // A menu whose items were all ruled out is left open here; AnswerWhatIsUp closes it with
      // Escape.
      if (label.empty() || driver_.CountOpenMenus() == 0) return {};
      driver_.ClickMenuItem(label);
      Forget();
      return {};
    }
    case WalkKind::Drop: {
      std::vector<std::string> files;
      for (const auto& entry : fs::directory_iterator(folder_)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      // Directory iteration has no fixed order; without sorting, the same index could mean another
      // file in the next run.
      std::sort(files.begin(), files.end());
      KzProjectWindow* project = IDEApp::Instance()->ProjectWindow();
      if (files.empty() || !project) return {};
      // Drawn in a statement of its own, because C++ doesn't fix the order in which the arguments
      // of the call below are evaluated, and RandomPointIn draws from the same choice.
      uint64_t index = Take(choice, files.size());
      QoView* list = project->ProjectView();
      driver_.DropFiles(RandomPointIn(driver_, list, choice), {files[index]});
      Forget();
      return {};
    }
    case WalkKind::Script: {
      // The application's windows, a window by its index, the project's name, and requests that
      // name what isn't there.
      const uint32_t verbs[] = {kVerbGet, kVerbCount, kVerbGet, kVerbSet};
      // Any verb, property, form and index may meet, so many requests make no sense. The test is
      // that they are answered at all.
      const char* properties[] = {"window", "project", "Name", "nothing", "messenger"};
      QoMessage request(verbs[Take(choice, std::size(verbs))]);
      PropertySpecifier specifier{};
      std::snprintf(specifier.property, sizeof specifier.property, "%s",
                    properties[Take(choice, std::size(properties))]);
      specifier.form = Take(choice, 2) == 0 ? kFormDirect : kFormIndex;
      const int32_t index = int32_t(Take(choice, 4));
      // The index from 0 to 3 is written for the direct form too, so the number of draws is the
      // same for both.
      std::memcpy(specifier.data, &index, sizeof index);
      request.AddData(kScriptTargetField, kPropertySpecifierType, &specifier, sizeof specifier);
      if (request.what == kVerbSet) request.AddString(kScriptDataField, "walked");
      QoMessage reply;
      const status_t sent = QoApplication::Messenger().SendMessage(&request, &reply);
      if (sent != QO_OK) return "a scripting request went unanswered: " + std::to_string(sent);
      // Not being understood is a proper answer to a request for something that doesn't exist; a
      // reply with any other code is a failure.
      if (reply.what != kScriptReply && reply.what != QO_MESSAGE_NOT_UNDERSTOOD)
        return "a scripting request was answered with " + std::to_string(reply.what);
      Forget();
      return {};
    }
    case WalkKind::Save: {
      KzTextWindow* window = PickText(Take(choice, 64));
      if (!window) return {};
      driver_.PressKey('s', QO_COMMAND_KEY);
      // A first save may ask for a name, and the file is written only after the panel is answered,
      // so this can't wait for the call in Run.
      if (std::string failure = AnswerWhatIsUp(choice); !failure.empty()) return failure;
      driver_.Settle();
      return Saved(window);
    }
    case WalkKind::Open: {
      std::vector<std::string> files;
      for (const auto& entry : fs::directory_iterator(folder_)) {
        const std::string name = entry.path().filename();
        // Project files are left out, by ".proj" anywhere in the name.
        if (entry.is_regular_file() && name.find(".proj") == std::string::npos)
          files.push_back(entry.path());
      }
      if (files.empty()) return {};
      std::sort(files.begin(), files.end());
      QoMessage open(QO_REFS_RECEIVED);
      entry_ref ref;
      get_ref_for_path(files[Take(choice, files.size())].c_str(), &ref);
      open.AddRef("refs", &ref);
      // No Forget: opening a file shouldn't alter the texts already open, and a new window starts
      // with an unknown model that Check fills in.
      QoApplication::Messenger().SendMessage(&open);
      return {};
    }
    case WalkKind::Activate: {
      std::vector<QoWindow*> windows = Windows();
      if (!windows.empty()) driver_.Activate(windows[Take(choice, windows.size())]);
      return {};
    }
    case WalkKind::Close: {
      // Keep at least one text to work in.
      if (TextWindows().size() < 2) return {};
      KzTextWindow* window = PickText(Take(choice, 64));
      driver_.PressKey('w', QO_COMMAND_KEY);
      if (std::string failure = AnswerWhatIsUp(choice); !failure.empty()) return failure;
      // The map is keyed by address, and a later window may be created at the same one; a leftover
      // model would then be compared with the wrong text. If the close was cancelled, Check simply
      // starts a new model.
      models_.erase(window);
      return {};
    }
  }
  return {};
}

// Answers the alerts, the other modal windows (a group's new name) and the file panels that an
// action brought up, and closes its menus.
std::string Walker::AnswerWhatIsUp(uint64_t choice) {
  std::string last;
  // An answer can bring up the next question, so this repeats until nothing shows. The limit turns
  // dialogs that keep returning into a failure instead of an endless loop.
  for (int round = 0; round < 30; round++) {
    driver_.Settle();
    if (driver_.CountOpenMenus() > 0) {
      driver_.PressKey(QO_ESCAPE);
      continue;
    }
    if (QoWindow* modal = driver_.ShownModal()) {
      const std::vector<std::string> buttons = driver_.ButtonLabels(modal);
      last = driver_.ShownAlert() ? "the alert \"" + driver_.AwaitAlert() + "\""
                                  : "the window \"" + modal->Title() + "\"";
      if (buttons.empty()) return last + " has no buttons";
      // Each dialog uses up more of the choice: with three buttons, 7 presses the second, then 2
      // the third, and from then on 0 the first.
      driver_.Click(modal, buttons[Take(choice, buttons.size())]);
      Forget();
      continue;
    }
    if (driver_.FilePanelShows()) {
      const FileDialogRequest panel = driver_.AwaitFilePanel();
      last = "the panel \"" + panel.title + "\"";
      if (panel.save) {
        // The counter keeps one walker from choosing the same name twice, so a save never lands on
        // an earlier saved file of that walk.
        driver_.AnswerFilePanel({folder_ + "/saved" + std::to_string(++saves_) + ".c"});
      } else {
        driver_.AnswerFilePanel({});
      }
      Forget();
      continue;
    }
    return {};
  }
  return "alerts and panels keep coming, last " + last;
}

// Records what Typed needs to predict the effect of the keys. If the window can't be locked, the
// caret stays inexact and no prediction is made.
Walker::Caret Walker::Before(KzTextWindow* window) {
  Caret caret;
  caret.blocker = driver_.ShownModal();
  const Model& model = models_[window];
  WithWindow(window, [&] {
    KzIDETextView* view = window->TextView();
    // The keys change the text as predicted only if the model is current and the text view is
    // editable and has the focus.
    caret.exact = model.known && view->IsEditable() && window->CurrentFocus() == view;
    view->GetSelection(&caret.start, &caret.end);
  });
  // The model is edited at these offsets, so a selection outside it must not count as exact.
  caret.exact = caret.exact && caret.start <= caret.end && size_t(caret.end) <= model.text.size();
  return caret;
}

// Applies the keys to the model as the editor should have applied them to the text. Either typed
// holds characters and deleted is 0, or typed is empty and deleted is the key.
void Walker::Typed(KzTextWindow* window, const Caret& caret, const std::string& typed,
                   char deleted) {
  Model& model = models_[window];
  // A window that came up meanwhile, such as the message window of a build, takes the keys
  // that follow; a modal window that was up all along kept them all from the text.
  bool stillActive = false;
  WithWindow(window, [&] { stillActive = window->IsActive(); });
  if (!caret.exact || !stillActive || driver_.ShownModal() != caret.blocker)
    return void(model.known = false);
  // The same modal window was up before and after, so the prediction is that the text hasn't
  // changed, and Check will hold it to that.
  if (caret.blocker) return void(predicted_++);
  std::string& text = model.text;
  size_t start = size_t(caret.start), end = size_t(caret.end);
  // With a selection, a delete key removes just the selection, which the replacement below does.
  // Without one, Backspace at the start and Delete at the end of the text change nothing.
  if (start == end && deleted) {
    // One character, when it is one byte; the walker types no other.
    if (deleted == QO_BACKSPACE && start > 0)
      start--;
    else if (deleted == QO_DELETE && end < text.size())
      end++;
    // Part of a character of several bytes in UTF-8. How many bytes go with it isn't worked out
    // here, so the text is taken anew.
    if (start != end && static_cast<unsigned char>(text[start]) >= 0x80)
      return void(model.known = false);
  }
  // Typing "x" over bytes 1 to 3 of "abcd" gives "axd"; with nothing selected it is a plain
  // insertion.
  text.replace(start, end - start, typed);
  predicted_++;
}

// Compares all the text windows, not just the one acted on, so an action that alters the wrong
// window is found too. A window that closes meanwhile is skipped.
std::string Walker::Check(const char* after) {
  for (KzTextWindow* window : TextWindows()) {
    std::string text;
    if (!WithWindow(window, [&] {
          text.assign(window->TextView()->Text(), window->TextView()->TextLength());
        }))
      continue;
    Model& model = models_[window];
    if (model.known && model.text != text)
      return std::string("after a ") + after + ", the text of \"" + window->Title() +
             "\" differs from what was typed, " + Difference(model.text, text);
    // Adopts the text where the model was unknown, and makes it the base for the next prediction.
    model.text = text;
    model.known = true;
  }
  return {};
}

std::string Walker::Saved(KzTextWindow* window) {
  std::string path, text;
  // Starts as true, so that without an answer from the window the text doesn't pass for saved.
  bool modified = true;
  if (!WithWindow(window, [&] {
        entry_ref ref;
        if (window->GetRef(&ref) == QO_OK) path = QoPath(&ref).Path();
        text.assign(window->TextView()->Text(), window->TextView()->TextLength());
        modified = window->TextView()->IsModified();
      }))
    return {};
  // A save that the user cancelled, or that failed with an alert, leaves the text modified.
  if (path.empty() || modified) return {};
  const std::string stored = ReadFile(path);
  compared_++;
  Model& model = models_[window];
  // Compares the file first with the prediction, then with the window. The second also covers a
  // save whose dialogs made the models unknown.
  if (model.known && model.text != stored)
    return "the saved " + path + " is not what was typed, " + Difference(model.text, stored);
  if (text != stored) return "the saved " + path + " is not the text, " + Difference(text, stored);
  return {};
}

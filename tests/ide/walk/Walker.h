// A seeded random walk of user actions over Vorrel's windows: keys, the editor's commands, clicks
// and drags, menu commands, files dropped on the project, scripting messages, saves. It keeps its
// own model of each text window's text where an action's effect is exact (typed characters and
// deletes), takes the text anew after anything else, and compares every saved file with it.
//
// Step n of a seed is always the same action, whatever came before, so a seed and a count of steps
// reproduce a run, and any subset of its steps can be replayed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/driver/Driver.h"

class KzTextWindow;

enum class WalkKind : uint8_t {
  Type,
  Delete,
  Move,
  CommandKey,
  Click,
  Drag,
  Menu,
  Drop,
  Script,
  Save,
  Open,
  Activate,
  Close,
};

struct WalkAction {
  WalkKind kind;
  uint64_t choice;  // picks the window, keys, points and items, whatever is showing
};

// The steps of a seed, from its first.
std::vector<WalkAction> WalkActions(uint64_t seed, int32_t count);
std::string Describe(const WalkAction& action);

class Walker {
 public:
  // `folder` holds the project's files; saves of untitled texts go there too.
  Walker(Driver& driver, std::string folder);

  // Runs the actions; the first failure, or empty. A hang throws from the driver.
  std::string Run(const std::vector<WalkAction>& actions);
  int32_t StepsDone() const { return done_; }
  // What the walk checked: typing it predicted exactly, and saved files it compared.
  int32_t Predicted() const { return predicted_; }
  int32_t Compared() const { return compared_; }

 private:
  struct Model {
    std::string text;
    bool known = false;  // false: take the window's text as it is after the next action
  };

  std::vector<QoWindow*> Windows();
  std::vector<KzTextWindow*> TextWindows();
  KzTextWindow* PickText(uint64_t choice);
  std::string Act(const WalkAction& action);
  std::string AnswerWhatIsUp(uint64_t choice);
  std::string Check(const char* after);
  std::string Saved(KzTextWindow* window);
  void Forget() {
    for (auto& [window, model] : models_) model.known = false;
  }
  // The selection before typing, whether the model knows the text it is in, and the modal window
  // that keeps the keys from every other window, if one shows.
  struct Caret {
    int32_t start = 0;
    int32_t end = 0;
    bool exact = false;
    QoWindow* blocker = nullptr;
  };
  Caret Before(KzTextWindow* window);
  void Typed(KzTextWindow* window, const Caret& caret, const std::string& typed, char deleted);

  Driver& driver_;
  std::string folder_;
  std::map<KzTextWindow*, Model> models_;
  int32_t done_ = 0;
  int32_t saves_ = 0;
  int32_t predicted_ = 0;
  int32_t compared_ = 0;
};

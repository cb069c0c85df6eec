// The add-on keeper: loads the builder and linker add-ons of "Prefs_add_ons" once, keeps them for
// the life of the IDE, groups the builders of one tool into chains and tells them of project
// events. Its state is the process's; the queries need no keeper object. Defined in ide/build.
#pragma once

#include <cstdint>
#include <string>

#include "ide/addons/KzPlugInLinker.h"
#include "platform/kernel/Image.h"

class KzString;
class QoMenu;
struct ProjectTargetRec;
struct TargetRec;

// One link of a chain of add-ons that drive the same tool. A linker sits in a chain like a builder.
struct BuilderRec {
  KzPlugInBuilder* plugIn = nullptr;
  BuilderRec* next = nullptr;
  bool isLinker = false;
};

// The message of each item of the target panel's linker menu.
constexpr uint32_t kTargetLinkerChosen = 'TrgC';

class KzPlugInKeeper {
 public:
  // Loads every add-on, under the lock "keeper"; made once, when the IDE starts. A keeper made
  // while another lives shares what that one loaded.
  KzPlugInKeeper();
  // The last keeper deletes the builders and the add-on records and empties the lists; chains,
  // without their builders, linkers and images stay.
  ~KzPlugInKeeper();
  KzPlugInKeeper(const KzPlugInKeeper&) = delete;
  KzPlugInKeeper& operator=(const KzPlugInKeeper&) = delete;

  // The plug-in's tool name for the stage and action (stage -1: from its actions), without its
  // folder; empty when it gives none.
  static void GetToolName(KzPlugInBuilder* plugIn, KzString* out, int32_t stage, int32_t action);
  // The first linker whose link tool is `toolName`; none otherwise.
  static KzPlugInLinker* FindLinker(const char* toolName);
  // Item `index` of the linkers or of the kept add-ons; false past the end.
  static bool GetLinker(KzPlugInLinker** out, int32_t index);
  static bool GetAddOn(image_id* image, int32_t index, KzPlugInLinker** linker);
  // A copy, made with malloc, of each chain's tool name, in chain order.
  static void GetToolNames(QoList* out);
  // The target panel's linker menu.
  static void BuildLinkerMenu(QoMenu* menu);
  // A ProjectTargetRec, made with new, for each row whose tool a chain drives.
  static void MakeTargetRecs(const TargetRec* rows, int32_t count, QoList* out);
  // Lets every add-on check or fill its fields of the settings; true when one changed them.
  static bool ValidatePrefs(QoMessage* settings);
  // Tells a project event to the builders and linkers that serve the project's linker.
  static void ProjectChanged(int32_t kind, KzProject* project);

 private:
  static void LoadPlugIns();
  static void LoadImage(const char* path, const char* name);
  static void BuildChains();
};

// The full path of the tool that the record's first builder names for the stage and action:
// empty when there is no builder or it names none.
std::string FindToolPath(const ProjectTargetRec* target, int32_t stage, int32_t action);
// The same for a linker, asked as the only member of a chain.
std::string FindLinkerToolPath(KzPlugInLinker* linker, int32_t stage, int32_t action);

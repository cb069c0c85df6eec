// An add-on with a linker and settings panels, built twice: as "PanelsA" (linker "lnkA": no view
// for index 0, "Language/Alpha", then "Beta" with its last answer) and "PanelsB" (linker "lnkB":
// "Linker/Gamma").
#include "ide/addons/KzPlugInLinker.h"
#include "ide/addons/KzPlugInPrefsView.h"

namespace {

// Does no work: the builders and parsers answer -1 and the yes-or-no questions false. What tells
// the two builds apart is the name, which each build sets through LINKER_NAME.
class Linker : public KzPlugInLinker {
 public:
  status_t GetToolName(char* buffer, int32_t size, int32_t, int32_t) override {
    // The name is empty, and even its terminator is written only when the buffer has room for one
    // byte.
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  const char* GetLinkerName() override { return LINKER_NAME; }
  int32_t GetActions() override { return 0; }
  int32_t GetActions2() override { return 0; }
  uint32_t IsIDEAware() override { return 0; }
  uint32_t GetPrefsType() override { return 0; }
  bool ValidatePrefs(QoMessage*) override { return false; }
  status_t BuildPrecompileArgs(QoList*, const ProjectFileRecord*) override { return -1; }
  status_t BuildCompileArgs(QoList*, int32_t, const ProjectFileRecord*) override { return -1; }
  status_t BuildPostLinkArgs(QoList*, const ProjectFileRecord*) override { return -1; }
  bool NeedsBuild(const ProjectFileRecord*, int32_t, int32_t, time_t) override { return false; }
  status_t ParseMessages(const char*, QoList*) override { return -1; }
  status_t GetCodeDataSizes(const char*, int32_t*, int32_t*) override { return -1; }
  status_t GetDependencies(const char*, QoList*) override { return -1; }
  void GetObjectFileRef(const ProjectFileRecord*, QoList*) override {}
  void ProjectChanged(int32_t, KzProject*) override {}
  const char* GetTargetName() override { return LINKER_NAME; }
  void BuildArgv(QoList*) override {}
  void GetOutputRef(entry_ref*) override {}
  void Request(int32_t, int32_t) override {}
  bool CanRun() override { return false; }
  void Launch(bool) override {}
};

// Carries a title and ignores every request to load, save or revert, so it can be listed and shown
// but holds no settings.
class Panel : public KzPlugInPrefsView {
 public:
  Panel(QoRect frame, const char* title)
      : KzPlugInPrefsView(frame, title, QO_FOLLOW_LEFT_TOP, QO_WILL_DRAW), title_(title) {}
  const char* GetTitle() override { return title_; }
  int32_t GetTargets() override { return 1; }
  void GetData(QoMessage*) override {}
  void SetData(QoMessage*) override {}
  void GetPointers(void**, void**, int32_t*) override {}
  void DoSave() override {}
  void DoRevert() override {}
  void DoFactorySettings() override {}
  void UpdateValues() override {}
  bool ProjectRequiresUpdate(int32_t) override { return false; }

 private:
  // Only the pointer is kept, so the text must outlive the view. The string literals passed below
  // do, for as long as the add-on stays loaded.
  const char* title_;
};

}  // namespace

// The C linkage and default visibility keep this name plain and exported, so that it can be looked
// up in the loaded add-on. The caller gets a new linker, and no pointer to it is kept here.
extern "C" __attribute__((visibility("default"))) status_t MakePlugInLinker(KzPlugInLinker** out) {
  *out = new Linker;
  return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t MakePlugInView(int32_t index,
                                                                         QoRect* frame,
                                                                         KzPlugInPrefsView** view) {
#ifdef FIRST_IMAGE
  // Index 0 matches neither line and leaves *view as it was, so a caller can notice the gap only
  // if it set the pointer beforehand.
  if (index == 1) *view = new Panel(*frame, "Language/Alpha");
  if (index == 2) *view = new Panel(*frame, "Beta");
  // Index 0 and 1 answer 0; index 2 answers 1 together with its view, so the caller must still
  // take the view that comes with a 1.
  return index >= 2 ? 1 : 0;
#else
  // This build never answers 1: from index 1 on it returns 0 and leaves *view untouched.
  if (index == 0) *view = new Panel(*frame, "Linker/Gamma");
  return 0;
#endif
}

// An add-on that offers a builder at every index it is asked for, all of one tool "kzmany". The
// first serves every linker, the odd ones kzldx86 and the others a linker of no project. Each
// counts the project events it is told, which the test reads through ManyBuildersTold.
#include <atomic>
#include <cstring>

#include "ide/addons/KzPlugInBuilder.h"

namespace {

std::atomic<int32_t> told = 0;

class ManyBuilder : public KzPlugInBuilder {
 public:
  explicit ManyBuilder(int32_t index) : index(index) {}

  status_t GetToolName(char* buffer, int32_t size, int32_t, int32_t) override {
    if (size < 7) return QO_ERROR;
    std::strcpy(buffer, "kzmany");
    return QO_OK;
  }
  const char* GetLinkerName() override {
    return index == 0 ? "" : index % 2 ? "kzldx86" : "kzldnone";
  }
  int32_t GetActions() override { return ToolAction::Compile; }
  int32_t GetActions2() override { return 0; }
  uint32_t IsIDEAware() override { return 0; }
  uint32_t GetPrefsType() override { return 'MnBd'; }
  bool ValidatePrefs(QoMessage*) override { return false; }
  status_t BuildPrecompileArgs(QoList*, const ProjectFileRecord*) override { return QO_ERROR; }
  status_t BuildCompileArgs(QoList*, int32_t, const ProjectFileRecord*) override {
    return QO_ERROR;
  }
  status_t BuildPostLinkArgs(QoList*, const ProjectFileRecord*) override { return QO_ERROR; }
  bool NeedsBuild(const ProjectFileRecord*, int32_t, int32_t, time_t) override { return false; }
  status_t ParseMessages(const char*, QoList*) override { return QO_OK; }
  status_t GetCodeDataSizes(const char*, int32_t* code, int32_t* data) override {
    *code = *data = -1;
    return QO_OK;
  }
  status_t GetDependencies(const char*, QoList*) override { return QO_ERROR; }
  void GetObjectFileRef(const ProjectFileRecord*, QoList*) override {}
  void ProjectChanged(int32_t, KzProject*) override { ++told; }

 private:
  int32_t index;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) status_t MakePlugInBuilder(
    int32_t index, KzPlugInBuilder** out) {
  *out = new ManyBuilder(index);
  return QO_OK;
}

extern "C" __attribute__((visibility("default"))) int32_t ManyBuildersTold() { return told; }

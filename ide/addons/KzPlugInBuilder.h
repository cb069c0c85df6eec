// What a builder add-on implements, and the records it is handed. Add-ons are built apart from the
// IDE, so the order of the virtual operations below is part of the interface: a new operation goes
// at the end, and none is ever moved or removed.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/kernel/Status.h"

class KzProject;
class QoList;
class QoMessage;

// What a builder is asked to do, as bits; the same values are the kinds of the IDE's jobs.
namespace ToolAction {
constexpr int32_t Precompile = 1;
constexpr int32_t Compile = 2;
constexpr int32_t Link = 4;
constexpr int32_t PostLink = 8;
constexpr int32_t Preprocess = 16;
constexpr int32_t CheckSyntax = 32;
constexpr int32_t Disassemble = 64;
}  // namespace ToolAction

// The make stage of a project's target row.
namespace TargetStage {
constexpr int32_t Ignored = 0;
constexpr int32_t Precompile = 1;
constexpr int32_t Compile = 2;
constexpr int32_t Link = 3;
constexpr int32_t PostLink = 4;
}  // namespace TargetStage

// The stage of a job kind; 0 for the kinds that no row's stage names.
constexpr int32_t ToolAction_Stage(int32_t action) {
  switch (action) {
    case ToolAction::Precompile: return TargetStage::Precompile;
    case ToolAction::Compile: return TargetStage::Compile;
    case ToolAction::Link: return TargetStage::Link;
    case ToolAction::PostLink: return TargetStage::PostLink;
    default: return TargetStage::Ignored;
  }
}

// The kind of a project file, as a builder sees it.
namespace ProjectFileKind {
constexpr int32_t Ignored = 0;
constexpr int32_t PrecompiledHeader = 1;
constexpr int32_t Source = 2;
constexpr int32_t Library = 3;
constexpr int32_t PostLink = 4;
}  // namespace ProjectFileKind

constexpr size_t kProjectFilePathSize = 256;

// One file as a builder sees it. It never leaves the process.
struct ProjectFileRecord {
  char path[kProjectFilePathSize];  // full path; empty when the file can't be found
  const char* name;                 // the file's name inside path, or path itself when empty
  uint32_t fileType;                // 0 for project files, 'TEXT' for others
  int32_t fileKind;                 // a ProjectFileKind
  uint8_t hasResources;
  int16_t pathIndex;  // kept with the project's reference of the file; 0 outside the project
};

class KzPlugInBuilder {
 public:
  virtual ~KzPlugInBuilder() = default;

  // The tool for that stage and action, a bare name or an absolute path, in at most `size` bytes.
  virtual status_t GetToolName(char* buffer, int32_t size, int32_t stage, int32_t action) = 0;
  // The linker that this builder serves; empty for every linker.
  virtual const char* GetLinkerName() = 0;
  // The ToolAction bits that it handles.
  virtual int32_t GetActions() = 0;
  // A second set of actions, which the IDE never asks.
  virtual int32_t GetActions2() = 0;
  // KzIdeAware bits.
  virtual uint32_t IsIDEAware() = 0;
  // The type code of its fields in settings messages.
  virtual uint32_t GetPrefsType() = 0;
  // Adds missing settings to the message or converts old ones; true when it changed the message.
  virtual bool ValidatePrefs(QoMessage* settings) = 0;
  // These append argument strings made with malloc, which the IDE frees; non-zero refuses the job.
  virtual status_t BuildPrecompileArgs(QoList* args, const ProjectFileRecord* file) = 0;
  virtual status_t BuildCompileArgs(QoList* args, int32_t action,
                                    const ProjectFileRecord* file) = 0;
  virtual status_t BuildPostLinkArgs(QoList* args, const ProjectFileRecord* file) = 0;
  // Asked when the IDE finds nothing to do for the file; true builds it.
  virtual bool NeedsBuild(const ProjectFileRecord* file, int32_t kind, int32_t action,
                          time_t modificationTime) = 0;
  // Turns a plain tool's output into ToolMessage records made with new, which the IDE deletes.
  virtual status_t ParseMessages(const char* text, QoList* messages) = 0;
  // The sizes of what a plain tool made of the file; -1 when unknown.
  virtual status_t GetCodeDataSizes(const char* path, int32_t* code, int32_t* data) = 0;
  // Appends an entry_ref made with new for each file that the source depends on; 0 when valid.
  virtual status_t GetDependencies(const char* path, QoList* refs) = 0;
  // Appends the paths, made with malloc, of the object files made from the file.
  virtual void GetObjectFileRef(const ProjectFileRecord* file, QoList* paths) = 0;
  // A project event (KzProjectEvent).
  virtual void ProjectChanged(int32_t kind, KzProject* project) = 0;
};

// The bits of KzPlugInBuilder::IsIDEAware.
namespace KzIdeAware {
constexpr uint32_t SpeaksPort = 1;     // started with "-vorrel" and two ports
constexpr uint32_t UsesFileCache = 2;  // reads headers from the IDE's file cache
}  // namespace KzIdeAware

// The kinds of KzPlugInBuilder::ProjectChanged.
namespace KzProjectEvent {
constexpr int32_t Opened = 0;
constexpr int32_t Closing = 1;
constexpr int32_t FilesAdded = 2;
constexpr int32_t FilesRemoved = 3;
constexpr int32_t LinesMoved = 4;
constexpr int32_t BuildStarting = 5;
constexpr int32_t PrefsChanged = 6;
constexpr int32_t DebuggerToggled = 7;   // to the project's linker only
constexpr int32_t PostLinkStarting = 8;  // to the project's linker only, the project window locked
}  // namespace KzProjectEvent

// Each call with index 0, 1, 2 ... gives one builder; non-zero means no builder at that index.
using MakePlugInBuilderFunc = status_t (*)(int32_t index, KzPlugInBuilder** out);
constexpr const char kMakePlugInBuilderName[] = "MakePlugInBuilder";

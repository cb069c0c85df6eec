// Jobs: one run of one command-line tool for the IDE. A tool that speaks the IDE's port protocol
// runs as a child with "-vorrel" and two port numbers, and a thread serves its requests; any other
// tool runs through the shell with its output in a temporary file, which its builder parses when
// it ends. A running job belongs to its thread, which deletes it once the tool has ended and been
// reaped. Defined in ide/build.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ide/app/project/SourceFile.h"
#include "ide/app/support/KzString.h"
#include "platform/app/Locker.h"
#include "platform/kernel/Area.h"
#include "platform/kernel/Port.h"
#include "platform/kernel/Thread.h"

class KzBuildCommander;
class KzFileCache;
class KzPlugInBuilder;
class KzProjectView;
class KzSourceFileLine;
class QoList;
struct IdeIncludeReply;
struct IdeMsgAreaData;
struct IdeMsgIncludeLookup;
struct IdeMsgResult;
struct IdeMsgText;

// How a text cached in the area "filecache" is named to a tool and to the job that holds it.
struct FileCacheRef {
  int32_t area = -1;
  int32_t offset = 0;
};

class KzCompile {
 public:
  // Prepares the tool with its arguments: strings made with malloc, which the job frees. A
  // non-zero status() afterwards means that it can't start, and the owner deletes it.
  KzCompile(const char* toolPath, QoList* args, bool ideMode);
  virtual ~KzCompile();
  KzCompile(const KzCompile&) = delete;
  KzCompile& operator=(const KzCompile&) = delete;

  // Starts the job's thread and the tool.
  virtual status_t Start();
  virtual bool IsDone(status_t* result);
  // Ends the tool and its process group; the job then ends as failed on its own thread.
  virtual status_t Kill();
  virtual status_t IncludeRequest(const IdeMsgIncludeLookup& request, IdeIncludeReply& reply);
  virtual status_t Message(const IdeMsgText& record) = 0;
  // The job has ended: `status` when it failed.
  virtual void Done(bool succeeded, status_t result);
  virtual void ObjectInfo(const IdeMsgResult& record);
  virtual void TextResult(const IdeMsgAreaData& record);
  // A plain tool's output; non-zero fails the job.
  virtual status_t ParseOutput(const char* text);
  virtual void GetSizes(int32_t* code, int32_t* data);
  virtual void GetDependencies();
  virtual void AreaId(area_id* out);

  status_t Status() const { return status; }
  // The generator's slot area and the run's file cache, set before Start.
  void SetArea(area_id slotArea) { area = slotArea; }
  void SetFileCache(KzFileCache* cache) { fileCache = cache; }
  // The commander that started the job itself and is told when it ends.
  void SetOwner(KzBuildCommander* commander) { owner = commander; }
  // The add-on that reads a plain tool's output when the job has no line.
  void SetOutputParser(KzPlugInBuilder* builder) { parser = builder; }
  // Kill, unless the job has been deleted already.
  static void KillJob(KzCompile* job);
  // The number of jobs made and not yet deleted, in the whole process.
  static int32_t RunningJobs();
  // The number of jobs started in the whole process: a tool may have changed files since it last
  // moved.
  static uint32_t JobsStarted();

 protected:
  // Whether the job was cancelled before it ended.
  bool Cancelled() const { return cancelled; }
  // A failed job that no error row explains gets one.
  void ReportFailure(status_t result);
  void PostFailureRow(std::string text);
  // The job's own error rows, so that a failure without one can be told.
  void NoteErrorRow() { errorRows++; }
  // Whether the tool asked for the job's area, so that what the area holds is this job's.
  bool AreaAsked() const { return objectDataAsked; }
  // Turns a plain tool's output into rows of the message window: -1 when one is an error.
  status_t PostToolMessages(QoList* messages);

  area_id area = -1;
  KzFileCache* fileCache = nullptr;
  FileCacheRef cacheEntry;
  std::atomic<status_t> status{0};
  thread_id toolThread = -1;
  thread_id serveThread = -1;
  thread_id waitThread = -1;
  port_id fromPort = -1;
  port_id toPort = -1;
  int32_t tempNumber = -1;
  std::atomic<bool> done{false};
  QoLocker lock{"compile"};
  std::string toolPath;
  KzBuildCommander* owner = nullptr;
  KzPlugInBuilder* parser = nullptr;

 private:
  friend struct KzCompileRunner;

  status_t PrepareIdeMode(std::vector<std::string>& arguments);
  status_t PrepareShellMode(std::vector<std::string>& arguments);
  void Serve();
  void WaitForShell();
  void WatchTool();
  void HandlePortMessage(int32_t code, const uint8_t* data, int32_t size);
  void Finish(bool succeeded, status_t result);
  void KillLater(int32_t steps);
  void RemoveTempFile();

  std::atomic<bool> cancelled{false};
  std::atomic<bool> toolEnded{false};
  std::atomic<int32_t> errorRows{0};
  thread_id watchThread = -1;
  thread_id killThread = -1;
  std::mutex killMutex;
  std::atomic<int32_t> killSteps{INT32_MAX};
  status_t toolExit = 0;
  std::atomic<bool> started{false};
  bool objectDataAsked = false;
  std::string tempPath;
};

// Compile, precompile, preprocess, check syntax, disassemble and post-link jobs of one file.
class KzCompilerObj : public KzCompile {
 public:
  // `line` is none for a file outside the project, whose path is then `filePath`.
  KzCompilerObj(KzSourceFileLine* line, const char* toolPath, const char* filePath, QoList* args,
                bool ideMode, KzProjectView* projectView, int32_t kind);
  ~KzCompilerObj() override;

  status_t IncludeRequest(const IdeMsgIncludeLookup& request, IdeIncludeReply& reply) override;
  status_t Message(const IdeMsgText& record) override;
  void Done(bool succeeded, status_t result) override;
  void ObjectInfo(const IdeMsgResult& record) override;
  void TextResult(const IdeMsgAreaData& record) override;
  status_t ParseOutput(const char* text) override;
  void GetSizes(int32_t* code, int32_t* data) override;
  void GetDependencies() override;
  void AreaId(area_id* out) override;

 protected:
  // The list handed to the line with a compile's result; none for a shell-run job.
  KzSourceFileList* IncludesForLine();

  KzSourceFileList includeFiles{50, true};
  KzSourceFileLine* line;
  KzProjectView* projectView;
  int32_t kind;
  KzString name;
  bool resultSeen = false;
  bool ideMode;
};

// A precompile of one header file.
class KzPreCompileObj : public KzCompilerObj {
 public:
  KzPreCompileObj(const char* toolPath, const char* filePath, QoList* args, bool ideMode,
                  KzProjectView* projectView, KzSourceFileLine* line);
  ~KzPreCompileObj() override;

  void Done(bool succeeded, status_t result) override;
  void ObjectInfo(const IdeMsgResult& record) override;
};

// The link of the project.
class KzLinkObj : public KzCompile {
 public:
  KzLinkObj(const char* toolPath, QoList* args, bool ideMode, KzProjectView* projectView);
  ~KzLinkObj() override;

  status_t Message(const IdeMsgText& record) override;
  void Done(bool succeeded, status_t result) override;
  void ObjectInfo(const IdeMsgResult& record) override;
  status_t ParseOutput(const char* text) override;

 private:
  KzProjectView* projectView;
};

// Sends the interrupt signal to a program; 0 for a negative id.
status_t SendInterrupt(thread_id thread);

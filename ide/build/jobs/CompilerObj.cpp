// The jobs of one file (compile, precompile, preprocess, check syntax, disassemble, post-link) and
// the link job: what each does with the tool's requests and results.
#include <cstdlib>
#include <cstring>

#include "common/formats/IdeMessages.h"
#include "ide/addons/KzPlugInBuilder.h"
#include "ide/addons/ToolMessage.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/BuildCommander.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/build/filecache/FileCache.h"
#include "platform/app/Application.h"
#include "platform/app/List.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/kernel/FourCC.h"

namespace {

// Sent to the application with a tool's text, which it opens in a window; awaited.
constexpr uint32_t kRawText = FourCC("Raww");

// The include lookup as the project view takes it.
struct LookupRequest {
  char name[256];
  uint8_t system;
};
struct LookupReply {
  int32_t status;
  char path[256];
};

std::string LeafName(const char* path) {
  const char* slash = path ? std::strrchr(path, '/') : nullptr;
  return slash ? slash + 1 : (path ? path : "");
}

// Finds an include for the job: a file that it was handed before, by the name and tree it was
// asked in, or one that the project finds, which joins the job's list unless the job was handed
// it from the other tree already.
status_t FindInclude(KzSourceFileList& includeFiles, KzProjectView* projectView,
                     const IdeMsgIncludeLookup& request, IdeIncludeReply& reply) {
  int32_t index;
  if (projectView && includeFiles.FindFile(request.name.c_str(), request.system, &index)) {
    char path[QO_PATH_NAME_LENGTH];
    // The record is the project's, which other threads look at and rebind under "filelist".
    QoAutolock held(projectView->FileListLock());
    if (includeFiles.ItemAt(index)->GetPath(path) == QO_OK) {
      reply.status = QO_OK;
      reply.alreadyGiven = true;
      reply.path = path;
      return QO_OK;
    }
  }

  LookupRequest lookup = {};
  std::memcpy(lookup.name, request.name.data(),
              std::min(request.name.size(), sizeof lookup.name - 1));
  lookup.system = request.system;
  LookupReply found = {};
  KzSourceFile* file = nullptr;
  bool inSystemTree = false;
  if (!projectView || projectView->FindFileByName(&lookup, &found, &file, &inSystemTree) != QO_OK ||
      !file) {
    return QO_FILE_NOT_FOUND;
  }
  found.path[sizeof found.path - 1] = 0;
  reply.status = QO_OK;
  reply.path = found.path;
  if (inSystemTree != request.system &&
      includeFiles.FindFile(request.name.c_str(), inSystemTree, &index)) {
    reply.alreadyGiven = true;
  } else {
    includeFiles.AddFile(file);
    reply.alreadyGiven = false;
  }
  return QO_OK;
}

}  // namespace

status_t KzCompile::PostToolMessages(QoList* messages) {
  status_t result = QO_OK;
  if (messages->IsEmpty()) return result;
  QoMessage rows(kAddToolMessages);
  for (int32_t i = 0; i < messages->CountItems(); i++) {
    auto* record = static_cast<ToolMessage*>(messages->ItemAt(i));
    if (!record) continue;
    record->path[sizeof record->path - 1] = 0;
    record->text[sizeof record->text - 1] = 0;
    if (!record->isWarning) {
      result = QO_ERROR;
      errorRows++;
    }
    rows.AddData("PlugInError", kErrorRecordType, record, sizeof *record, true);
    delete record;
  }
  messages->MakeEmpty();
  KzMessageWindow::PostToolMessages(rows);
  return result;
}

KzCompilerObj::KzCompilerObj(KzSourceFileLine* line, const char* toolPath, const char* filePath,
                             QoList* args, bool ideMode, KzProjectView* projectView, int32_t kind)
    : KzCompile(toolPath, args, ideMode),
      line(line),
      projectView(projectView),
      kind(kind),
      name(LeafName(filePath).c_str()),
      ideMode(ideMode) {}

KzCompilerObj::~KzCompilerObj() = default;

status_t KzCompilerObj::IncludeRequest(const IdeMsgIncludeLookup& request, IdeIncludeReply& reply) {
  reply.browse = false;
  reply.browseFileNumber = 2;
  status_t result = FindInclude(includeFiles, projectView, request, reply);
  // The text before is no longer this job's; the one found may come from the run's cache.
  if (fileCache) fileCache->Release(&cacheEntry);
  cacheEntry = FileCacheRef();
  FileCacheRef cached;
  if (result == QO_OK && fileCache &&
      fileCache->Lookup(&cached, request.name.c_str(), request.system) == QO_OK) {
    cacheEntry = cached;
  }
  reply.cacheArea = cacheEntry.area;
  reply.cacheOffset = cacheEntry.offset;
  return result;
}

status_t KzCompilerObj::Message(const IdeMsgText& record) {
  KzMessageWindow::PostErrorRecord(record, false);
  return QO_OK;
}

KzSourceFileList* KzCompilerObj::IncludesForLine() { return ideMode ? &includeFiles : nullptr; }

void KzCompilerObj::ObjectInfo(const IdeMsgResult& record) {
  if (!line) return;
  // Only this job's reply to message 8, and a transfer that the tool says went well, make the
  // area's content its own.
  if (AreaAsked() && record.status == QO_OK && record.browseStatus == QO_OK && area >= 0) {
    area_info info;
    if (get_area_info(area, &info) == QO_OK && info.size >= kBrowseLengthSize) {
      auto* bytes = static_cast<const uint8_t*>(info.address);
      uint32_t length = ByteOrder_Load<uint32_t>(bytes, kIdeByteOrder);
      if (length > 0 && length <= info.size - kBrowseLengthSize) {
        void* data = malloc(length);
        if (data) {
          std::memcpy(data, bytes + kBrowseLengthSize, length);
          line->SetBrowseData(data, int32_t(length));
        }
      }
    }
  }
  line->CompileDone(record.status, int32_t(record.codeSize), int32_t(record.dataSize),
                    IncludesForLine());
  resultSeen = true;
}

void KzCompilerObj::Done(bool succeeded, status_t result) {
  status_t booked = succeeded ? QO_OK : (result != QO_OK ? result : QO_ERROR);
  if (line && !resultSeen) line->CompileDone(booked, 0, 0, nullptr);
  KzCompile::Done(succeeded, result);
  if (!line) {
    if (owner) owner->SingleJobEnded(this, succeeded);
    if (projectView) projectView->RunBuildStep();
  }
}

void KzCompilerObj::TextResult(const IdeMsgAreaData& record) {
  void* address = nullptr;
  area_id clone = clone_area("idearea", &address, AreaAccess::Read, record.area);
  if (clone < 0) return;
  area_info info;
  if (get_area_info(clone, &info) == QO_OK && record.length >= 0 &&
      size_t(record.length) <= info.size) {
    auto* text = static_cast<const char*>(address);
    int32_t size = record.length;
    while (size > 0 && text[size - 1] == 0) size--;
    std::string title = line ? line->Name() : name.data;
    if (kind == ToolAction::Preprocess) title = "#" + title;
    if (kind == ToolAction::Disassemble) title += ".dump";
    QoMessage raw(kRawText);
    raw.AddPointer("Address", address);
    raw.AddInt32("Size", size);
    raw.AddString("File", title);
    QoMessage reply;
    if (qo_app) QoMessenger(qo_app).SendMessage(&raw, &reply);
  }
  delete_area(clone);
}

status_t KzCompilerObj::ParseOutput(const char* text) {
  QoList messages;
  if (line)
    line->BuilderParseOutput(text, &messages);
  else if (parser)
    parser->ParseMessages(text, &messages);
  return PostToolMessages(&messages);
}

void KzCompilerObj::GetSizes(int32_t* code, int32_t* data) {
  *code = -1;
  *data = -1;
  if (line) line->BuilderFileRequest(code, data);
}

void KzCompilerObj::GetDependencies() {
  if (line) line->UpdateDependencies();
}

void KzCompilerObj::AreaId(area_id* out) { *out = area; }

KzPreCompileObj::KzPreCompileObj(const char* toolPath, const char* filePath, QoList* args,
                                 bool ideMode, KzProjectView* projectView, KzSourceFileLine* line)
    : KzCompilerObj(line, toolPath, filePath, args, ideMode, projectView, ToolAction::Compile) {}

KzPreCompileObj::~KzPreCompileObj() = default;

void KzPreCompileObj::Done(bool succeeded, status_t result) {
  KzCompilerObj::Done(succeeded, result);
}

void KzPreCompileObj::ObjectInfo(const IdeMsgResult& record) {
  if (!line) return;
  line->CompileDone(record.status, 0, 0, IncludesForLine());
  resultSeen = true;
}

KzLinkObj::KzLinkObj(const char* toolPath, QoList* args, bool ideMode, KzProjectView* projectView)
    : KzCompile(toolPath, args, ideMode), projectView(projectView) {}

KzLinkObj::~KzLinkObj() = default;

status_t KzLinkObj::Message(const IdeMsgText& record) {
  KzMessageWindow::PostErrorRecord(record, false);
  return QO_OK;
}

void KzLinkObj::Done(bool succeeded, status_t result) {
  KzCompile::Done(succeeded, result);
  if (owner) owner->SingleJobEnded(this, succeeded);
  if (projectView) projectView->StopBuildStep();
}

void KzLinkObj::ObjectInfo(const IdeMsgResult&) {}

// A linker run through the shell speaks through its add-on's parser; without one, any output
// fails the link.
status_t KzLinkObj::ParseOutput(const char* text) {
  if (!parser) return KzCompile::ParseOutput(text);
  QoList messages;
  parser->ParseMessages(text, &messages);
  return PostToolMessages(&messages);
}

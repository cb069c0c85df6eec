// Writes the project file of one piece of stationery: the factory settings with the debugger off,
// the target table and linker of one processor, a group "Sources" with one source file and a
// group "Libraries" with the processor's run-time libraries, so that a new project makes and runs
// as it comes.
//
//   MakeStationery PROJECT-FILE SOURCE-NAME x86|ppc
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/project/BigEndian.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/ProjectFormat.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/support/FileKinds.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/NodeInfo.h"

namespace {

using namespace project_format;

constexpr uint32_t kMimeTag = FourCC("Mime");
constexpr uint32_t kFileTag = FourCC("KSFl");
constexpr uint32_t kNameTag = FourCC("Name");

constexpr char kSourceType[] = "text/x-source-code";

// A library as a project holds it: named by its path below the system folder "/boot/develop/lib",
// as the IDE names a file that it adds from a subfolder of a plain access path, so that the
// factory access paths find it; and with the MIME type that the factory target rows give a file of
// its extension, which a shared library lacks.
struct Library {
  const char* name;
  const char* mimeType;
};

struct Processor {
  const char* name;
  bool powerPC;
  Library libraries[2];
};

constexpr Processor kProcessors[] = {
    {"x86",
     false,
     {{"x86/libqoruntime.a", "application/x-kz-linklibrary"},
      {"x86/libqocore.so.LIB", "application/x-kz-linklibrary"}}},
    {"ppc",
     true,
     {{"ppc/libqoruntime.a", "application/x-kz-linklibrary"}, {"ppc/libqocore.so", ""}}},
};

const Processor* FindProcessor(const char* name) {
  for (const Processor& processor : kProcessors) {
    if (std::strcmp(processor.name, name) == 0) return &processor;
  }
  return nullptr;
}

// The tools of the other processor, by name.
void UsePowerPC(Target* target, TargetBlock* rows) {
  auto rename = [](char* name) {
    if (std::strcmp(name, "kzccx86") == 0) std::strcpy(name, "kzccppc");
    if (std::strcmp(name, "kzldx86") == 0) std::strcpy(name, "kzldppc");
  };
  rename(target->linkerName);
  for (TargetRec& row : *rows) rename(row.toolName);
}

int32_t WriteSettings(KzBlockFile* file, bool powerPC) {
  int32_t status = file->BeginBlock(kSettingsTag);
  auto block = [&](uint32_t tag, const void* data, uint32_t size) {
    if (status == 0) status = file->BeginBlock(tag);
    if (status == 0) status = file->WriteBytes(size, data);
    if (status == 0) status = file->EndBlock(0);
  };
  const int32_t end = -1;
  block(kEndMarkerTag, &end, sizeof end);
  uint8_t version[4];
  BigEndian_Store<int32_t>(version, kVersion);
  block(kVersionTag, version, sizeof version);
  // No debugger runs on this host: Run runs the program.
  PrivatePrefs privatePrefs;
  PrivatePrefsDefaults(&privatePrefs);
  privatePrefs.debuggerEnabled = 0;
  privatePrefs.SwapHostToBig();
  block(kPrivateTag, &privatePrefs, sizeof privatePrefs);
  for (AccessPathData path : FactorySystemAccessPaths()) {
    path.SwapToDisk();
    block(kSystemPathTag, &path, sizeof path);
  }
  AccessPathData project = FactoryProjectAccessPath();
  project.SwapToDisk();
  block(kProjectPathTag, &project, sizeof project);

  Target target;
  TargetBlock rows;
  TargetDefaults(&target, &rows);
  if (powerPC) UsePowerPC(&target, &rows);
  target.rowCount = int32_t(rows.size());
  target.rows = 0;
  target.SwapHostToBig(rows);
  std::string table(reinterpret_cast<const char*>(&target), sizeof target);
  table.append(reinterpret_cast<const char*>(rows.data()), rows.size() * sizeof(TargetRec));
  block(kTargetTag, table.data(), uint32_t(table.size()));
  if (status == 0) status = file->EndBlock(kSettingsTag);
  return status;
}

int32_t WriteGroup(KzBlockFile* file, const char* name, int32_t lineCount) {
  uint8_t section[80] = {};
  BigEndian_Store<int32_t>(section, lineCount);
  section[12] = 1;  // open
  std::strcpy(reinterpret_cast<char*>(section + 13), name);
  int32_t status = file->BeginBlock(kGroupTag);
  if (status == 0) status = file->WriteBytes(sizeof section, section);
  if (status == 0) status = file->EndBlock(0);
  return status;
}

// One file line, never built: a source has no sizes yet, and a library's are read from its file.
int32_t WriteLine(KzBlockFile* file, uint32_t tag, const char* mimeType, const char* name,
                  bool systemTree) {
  FileLineHeader header;
  header.codeSize = tag == kLibraryLineTag ? 0 : -1;
  header.dataSize = header.codeSize;
  uint8_t bytes[FileLineHeader::kSize];
  uint8_t* next = bytes;
  header.Fields([&]<class Field>(Field& field) {
    BigEndian_Store<Field>(next, field);
    next += sizeof field;
  });
  SourceFileRecord record;
  record.systemTree = systemTree;
  record.kind = SourceKind::Plain;
  uint8_t stored[SourceFileRecord::kSize];
  record.ToDisk(stored);

  int32_t status = file->BeginBlock(tag);
  if (status == 0) status = file->WriteBytes(sizeof bytes, bytes);
  if (status == 0) status = file->BeginBlock(kMimeTag);
  if (status == 0) status = file->WriteString(mimeType);
  if (status == 0) status = file->EndBlock(0);
  if (status == 0) status = file->BeginBlock(kFileTag);
  if (status == 0) status = file->WriteBytes(sizeof stored, stored);
  if (status == 0) status = file->BeginBlock(kNameTag);
  if (status == 0) status = file->WriteString(name);
  if (status == 0) status = file->EndBlock(kFileTag);
  if (status == 0) status = file->EndBlock(tag);
  return status;
}

int32_t WriteGroups(KzBlockFile* file, const char* sourceName, const Processor& processor) {
  int32_t status = WriteGroup(file, "Sources", 1);
  if (status == 0) status = WriteLine(file, kSourceLineTag, kSourceType, sourceName, false);
  if (status == 0) status = WriteGroup(file, "Libraries", int32_t(std::size(processor.libraries)));
  for (const Library& library : processor.libraries) {
    if (status == 0)
      status = WriteLine(file, kLibraryLineTag, library.mimeType, library.name, true);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const Processor* processor = argc == 4 ? FindProcessor(argv[3]) : nullptr;
  if (!processor) {
    std::fprintf(stderr, "usage: MakeStationery PROJECT-FILE SOURCE-NAME x86|ppc\n");
    return 2;
  }
  {
    std::FILE* touch = std::fopen(argv[1], "w");
    if (!touch) {
      std::perror(argv[1]);
      return 1;
    }
    std::fclose(touch);
  }
  entry_ref ref;
  if (get_ref_for_path(argv[1], &ref) != 0) return 1;
  KzBlockFile file(&ref);
  int32_t status = file.CreateFile();
  if (status == 0) status = file.OpenForWrite(0, 0);
  if (status == 0) status = WriteSettings(&file, processor->powerPC);
  if (status == 0) status = WriteGroups(&file, argv[2], *processor);
  if (status == 0) status = file.Close();
  if (status != 0) {
    std::fprintf(stderr, "%s: can't be written (%d)\n", argv[1], int(status));
    return 1;
  }
  QoNode node(argv[1]);
  QoNodeInfo(&node).SetType(kProjectMimeType);
  return 0;
}

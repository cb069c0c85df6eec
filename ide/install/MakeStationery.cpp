// Writes the project file of one piece of stationery: one group "Sources" with one source file,
// the factory settings, and the target table and linker of one processor.
//
//   MakeStationery PROJECT-FILE SOURCE-NAME x86|ppc
#include <cstdio>
#include <cstring>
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
constexpr int32_t kFormatVersion = 3;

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
  BigEndian_Store<int32_t>(version, kFormatVersion);
  block(kVersionTag, version, sizeof version);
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

int32_t WriteGroup(KzBlockFile* file, const char* sourceName) {
  uint8_t section[80] = {};
  BigEndian_Store<int32_t>(section, 1);
  section[12] = 1;  // open
  std::strcpy(reinterpret_cast<char*>(section + 13), "Sources");
  int32_t status = file->BeginBlock(kGroupTag);
  if (status == 0) status = file->WriteBytes(sizeof section, section);
  if (status == 0) status = file->EndBlock(0);

  FileLineHeader header;
  header.codeSize = -1;
  header.dataSize = -1;
  uint8_t bytes[FileLineHeader::kSize];
  uint8_t* next = bytes;
  header.Fields([&]<class Field>(Field& field) {
    BigEndian_Store<Field>(next, field);
    next += sizeof field;
  });
  SourceFileRecord record;
  record.kind = SourceKind::Plain;
  uint8_t stored[SourceFileRecord::kSize];
  record.ToDisk(stored);

  if (status == 0) status = file->BeginBlock(kSourceLineTag);
  if (status == 0) status = file->WriteBytes(sizeof bytes, bytes);
  if (status == 0) status = file->BeginBlock(kMimeTag);
  if (status == 0) status = file->WriteString("text/x-source-code");
  if (status == 0) status = file->EndBlock(0);
  if (status == 0) status = file->BeginBlock(kFileTag);
  if (status == 0) status = file->WriteBytes(sizeof stored, stored);
  if (status == 0) status = file->BeginBlock(kNameTag);
  if (status == 0) status = file->WriteString(sourceName);
  if (status == 0) status = file->EndBlock(kFileTag);
  if (status == 0) status = file->EndBlock(kSourceLineTag);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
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
  if (status == 0) status = WriteSettings(&file, std::strcmp(argv[3], "ppc") == 0);
  if (status == 0) status = WriteGroup(&file, argv[2]);
  if (status == 0) status = file.Close();
  if (status != 0) {
    std::fprintf(stderr, "%s: can't be written (%d)\n", argv[1], int(status));
    return 1;
  }
  QoNode node(argv[1]);
  QoNodeInfo(&node).SetType(kProjectMimeType);
  return 0;
}

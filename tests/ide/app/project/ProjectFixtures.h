// Project files written byte by byte from the format, independently of the IDE's block file and
// records, so that reading them checks the IDE's reader; and the one check that a project's three
// lists (file lines, groups, display rows) are in step, which every test that edits a project runs.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/ProjectLines.h"
#include "ide/app/project/SourceFileLine.h"
#include "platform/storage/EntryRef.h"

namespace project_fixtures {

// Bytes of a block file: tags in reading order, integers big-endian.
class Bytes {
 public:
  Bytes& Tag(std::string_view tag) {
    out_.append(tag.substr(0, 4));
    return *this;
  }
  Bytes& Int(int32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(char(uint32_t(value) >> shift));
    return *this;
  }
  Bytes& Short(uint16_t value) {
    out_.push_back(char(value >> 8));
    out_.push_back(char(value));
    return *this;
  }
  Bytes& Byte(uint8_t value) {
    out_.push_back(char(value));
    return *this;
  }
  Bytes& Raw(std::string_view bytes) {
    out_.append(bytes);
    return *this;
  }
  Bytes& Zeros(size_t count) {
    out_.append(count, '\0');
    return *this;
  }
  // A text in a field of `size` bytes, cut to it and padded with NULs.
  Bytes& Text(std::string_view text, size_t size) {
    text = text.substr(0, size);
    out_.append(text);
    return Zeros(size - text.size());
  }
  // A counted string: its length with the NUL, then the text and the NUL.
  Bytes& String(std::string_view text) {
    Int(int32_t(text.size() + 1));
    out_.append(text);
    return Byte(0);
  }
  Bytes& Float(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Int(int32_t(bits));
  }
  // A word in the order of the machine that wrote it.
  Bytes& HostInt(int32_t value) {
    out_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }

  // A block and its content; the length is filled in at End.
  Bytes& Begin(std::string_view tag) {
    Tag(tag);
    open_.push_back(out_.size());
    return Int(-1);
  }
  Bytes& End() {
    const size_t at = open_.back();
    open_.pop_back();
    const uint32_t length = uint32_t(out_.size() - at - 4);
    for (int i = 0; i < 4; ++i) out_[at + i] = char(length >> (24 - 8 * i));
    return *this;
  }
  Bytes& Block(std::string_view tag, std::string_view content) {
    return Begin(tag).Raw(content).End();
  }

  const std::string& str() const { return out_; }
  size_t size() const { return out_.size(); }

 private:
  std::string out_;
  std::vector<size_t> open_;
};

struct FixtureFile {
  const char* tag = "Fil1";
  std::string name;
  bool systemTree = false;
  uint8_t kind = 1;
  std::string mime = "text/x-source-code";
  int32_t codeSize = 0;
  int32_t dataSize = 0;
  bool touched = false;
  uint32_t lastCompile = 0;
  // Each a name and its tree.
  std::vector<std::pair<std::string, bool>> dependencies;
  std::string browse;
};

struct FixtureGroup {
  std::string name = "New Group";
  bool expanded = true;
  int32_t codeSize = 0;
  int32_t dataSize = 0;
  std::vector<FixtureFile> files;
};

// One row of the target table.
struct FixtureRow {
  uint8_t stage;
  uint16_t flags;
  const char* extension;
  const char* tool;
  const char* type;
};

inline const std::vector<FixtureRow>& SourceRows() {
  static const std::vector<FixtureRow> rows = {
      {2, 0, "c", "kzccx86", "text/x-source-code"},
      {2, 0, "cpp", "kzccx86", "text/x-source-code"},
      {0, 0, "h", "", "text/x-source-code"},
      {3, 1, "a", "kzldx86", ""},
  };
  return rows;
}

// A project of the current format, as this IDE writes it.
struct FixtureProject {
  std::vector<std::string> systemPaths;
  std::vector<std::string> projectPaths;
  std::vector<FixtureRow> rows = SourceRows();
  std::string fileSets;  // the file-set data in memory, empty for none
  std::vector<FixtureGroup> groups;
};

inline void AddEditorRecord(Bytes& out) {
  out.Int(7)
      .Byte(1)
      .Byte(0)
      .Byte(0)
      .Byte(0)
      .HostInt(10)
      .Byte(1)
      .Byte(0)
      .Byte(1)
      .Byte(1)
      .Byte(1)
      .Zeros(3);
}

inline void AddFontRecord(Bytes& out) {
  out.Int(7).Float(11).Int(3).Byte(1).Zeros(3).Text("Fixture Mono", 64).Text("Regular", 64);
}

inline void AddSyntaxRecord(Bytes& out) {
  out.Int(7).Byte(1).Zeros(3);
  for (int style = 0; style < 4; ++style) {
    out.Float(10 + style).Byte(uint8_t(style * 40)).Byte(0).Byte(0).Byte(255);
    out.Text("Fixture Mono", 64).Text(style == 2 ? "Bold" : "Regular", 64);
  }
  out.Zeros(136);
}

inline void AddAccessPath(Bytes& out, std::string_view tag, const std::string& path) {
  out.Begin(tag).Int(0).Byte(1).Text(path, 259).End();
}

inline void AddTargetBlock(Bytes& out, const std::vector<FixtureRow>& rows) {
  out.Begin("Trgg").Int(7).Int(int32_t(rows.size())).Int(0).Text("kzldx86", 64);
  for (const FixtureRow& row : rows) {
    out.Byte(0).Byte(row.stage).Short(row.flags).Text(row.extension, 8).Text(row.tool, 64);
    out.Text(row.type, 64);
  }
  out.End();
}

inline void AddSourceRecord(Bytes& out, std::string_view tag, const std::string& name,
                            bool systemTree, uint8_t kind) {
  out.Begin(tag).Int(0).Byte(systemTree).Byte(kind).Zeros(2);
  out.Begin("Name").String(name).End().End();
}

inline void AddFileLine(Bytes& out, const FixtureFile& file) {
  out.Begin(file.tag);
  out.Int(file.codeSize).Int(file.dataSize).Int(int32_t(file.dependencies.size())).Int(0);
  out.Int(int32_t(0x80000000u | (file.touched ? 1 : 0))).Int(int32_t(file.lastCompile));
  out.Begin("Mime").String(file.mime).End();
  AddSourceRecord(out, "KSFl", file.name, file.systemTree, file.kind);
  for (const auto& [name, systemTree] : file.dependencies) {
    AddSourceRecord(out, "SrFl", name, systemTree, 1);
  }
  if (!file.browse.empty()) out.Block("Brws", file.browse);
  out.End();
}

inline void AddGroup(Bytes& out, const FixtureGroup& group) {
  out.Begin("Sect").Int(int32_t(group.files.size())).Int(group.codeSize).Int(group.dataSize);
  out.Byte(group.expanded).Text(group.name, 64).Zeros(3).End();
  for (const FixtureFile& file : group.files) AddFileLine(out, file);
}

// A generic settings block of one add-on record, as the container writes it.
inline void AddPlugInSettings(Bytes& out) {
  out.Begin("GPrf").Begin("GenB");
  out.HostInt(int32_t(FourCC("kzcc"))).Int(6).Raw(std::string_view("FixtureOptions\0", 15));
  out.Raw(std::string_view("\1\0\1\0\0\1", 6)).End().End();
}

// The settings block of a project of the current format, as this IDE writes it.
inline void AddSettings(Bytes& out, const FixtureProject& project) {
  out.Begin("DPrf");
  out.Begin("PrEn").Int(-1).End().Begin("PrVr").Int(3).End();
  out.Begin("DEdt");
  AddEditorRecord(out);
  out.End().Begin("DFnt");
  AddFontRecord(out);
  out.End().Begin("SynS");
  AddSyntaxRecord(out);
  out.End();
  out.Begin("Priv").Int(7).Byte(0).Zeros(3).End();
  out.Begin("BExt").Int(7).Int(2).End();
  out.Begin("DAcc").Int(6).Byte(0).Zeros(3).Int(int32_t(project.systemPaths.size()));
  out.Int(int32_t(project.projectPaths.size())).End();
  for (const std::string& path : project.systemPaths) AddAccessPath(out, "SPth", path);
  for (const std::string& path : project.projectPaths) AddAccessPath(out, "PPth", path);
  if (!project.fileSets.empty()) {
    // The first three words are stored big-endian; the rest as the file sets hold it.
    int32_t words[3];
    std::memcpy(words, project.fileSets.data(), sizeof words);
    out.Begin("FSet").Int(words[0]).Int(words[1]).Int(words[2]);
    out.Raw(std::string_view(project.fileSets).substr(sizeof words)).End();
  }
  AddTargetBlock(out, project.rows);
  AddPlugInSettings(out);
  out.End();
}

inline std::string ProjectV3(const FixtureProject& project) {
  Bytes out;
  out.Begin("KIDE");
  AddSettings(out, project);
  for (const FixtureGroup& group : project.groups) AddGroup(out, group);
  out.End();
  return out.str();
}

// Projects of formats 0 to 2, as those formats lay them out: the older file line blocks, with
// 12- or 24-byte headers and 80-byte or counted name records, and the tool records of 0 and 1.
struct OldFile {
  const char* tag;
  std::string name;
  bool longHeader;    // 24 bytes, with flags and time; else 12
  bool countedNames;  // version-2 records (flags bit 31), else 80-byte ones
  int32_t codeSize = 0;
  int32_t dataSize = 0;
  bool touched = false;
  uint32_t lastCompile = 0;
  std::vector<std::string> dependencies;
  std::string browse;
};

inline void AddOldRecord(Bytes& out, const std::string& name, bool systemTree, bool counted) {
  if (counted) {
    out.Int(0).Byte(systemTree).Byte(0).Short(uint16_t(name.size())).Raw(name);
  } else {
    out.Int(0).Byte(systemTree).Zeros(11).Text(name, 64);
  }
}

inline void AddOldLine(Bytes& out, const OldFile& file) {
  out.Begin(file.tag);
  out.Int(file.codeSize).Int(file.dataSize).Int(int32_t(file.dependencies.size()));
  if (file.longHeader) {
    const uint32_t flags = (file.countedNames ? 0x80000000u : 0) | (file.touched ? 1 : 0);
    out.Int(0).Int(int32_t(flags)).Int(int32_t(file.lastCompile));
  }
  AddOldRecord(out, file.name, false, file.countedNames);
  for (const std::string& dependency : file.dependencies) {
    AddOldRecord(out, dependency, dependency == "stdio.h", file.countedNames);
  }
  if (!file.browse.empty()) out.Block("Brws", file.browse);
  out.End();
}

// The records of formats 0 and 1 that the compiler and linker add-ons own.
inline void AddOldToolRecords(Bytes& out, int32_t concurrency, uint8_t debugger) {
  out.Begin("DPrj").Int(7).Text("Fixture", 64).Raw("????").Int(concurrency).Raw("QAPP").Int(0);
  out.Byte(debugger).Zeros(3).Text("application/x-qo-executable", 64).End();
  // Shorter than its 88 bytes: the rest keeps the factory values.
  out.Begin("DLan").Int(7).Text("FixturePrefix", 56).End();
  out.Begin("DPrc").Int(7).Int(5).Zeros(20).End();
  out.Begin("DLin").Int(7).Zeros(6).Text("__begin", 64).Text("_term_", 64).Text("_init_", 64);
  out.Zeros(2).End();
  out.Begin("AsmD").Int(7).Raw(std::string_view("\1\2\3\4\5\6\7\x08", 8)).End();
}

inline std::string OldProject(int32_t version, const std::string& systemPath,
                              const std::vector<OldFile>& files, int32_t concurrency = 3) {
  Bytes out;
  out.Begin("KIDE").Begin("DPrf");
  if (version > 0) out.Begin("PrVr").Int(version).End();
  out.Begin("DEdt");
  AddEditorRecord(out);
  out.End();
  if (version <= 1) AddOldToolRecords(out, concurrency, 0);
  if (version == 2) out.Begin("Priv").Int(7).Byte(1).Zeros(3).End();
  out.Begin("DAcc").Int(6).Byte(0).Zeros(3).Int(1).Int(0).End();
  AddAccessPath(out, "SPth", systemPath);
  AddTargetBlock(out, SourceRows());
  out.End();
  FixtureGroup group;
  group.name = "Old Group";
  AddGroup(out, group);  // without lines; they follow
  for (const OldFile& file : files) AddOldLine(out, file);
  return out.End().str();
}

// A folder of its own for a test, removed with it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "projectXXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name, std::string_view content) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a project file into the view as the project window does.
inline void ReadProject(KzProjectView& view, const std::string& path) {
  entry_ref ref;
  ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK);
  KzBlockFile file(&ref);
  file.CreateFile();
  file.OpenForRead(0);
  view.ReadProjectFile(&file);
}

// A project view, as the project window makes it, that has read these bytes as its file.
inline std::unique_ptr<KzProjectView> OpenProject(const TempFolder& folder,
                                                  const std::string& bytes) {
  auto view = std::make_unique<KzProjectView>(QoRect(0, 0, 300, 400), "Project List");
  ReadProject(*view, folder.File("project.proj", bytes));
  return view;
}

// Writes the view's project into a new file; the status of the writing, or else of the close.
inline status_t WriteProject(KzProjectView& view, const std::string& path) {
  std::ofstream(path, std::ios::binary).flush();
  entry_ref ref;
  if (get_ref_for_path(path.c_str(), &ref) != QO_OK) return QO_ERROR;
  KzBlockFile file(&ref);
  if (status_t status = file.CreateFile(); status != KzBlockFile::kOk) return status;
  if (status_t status = file.OpenForWrite(0, 0); status != KzBlockFile::kOk) return status;
  const status_t written = view.WriteProjectFile(&file);
  const status_t closed = file.Close();
  return written != KzBlockFile::kOk ? written : closed;
}

// The lists of a project are in step: every group names the run of the file lines that belongs
// to it, the runs follow one another in the order of the groups and cover every line, and the
// display rows are each group followed by its lines when it is open. Empty groups have no first
// line; a file of a closed group has no row. Every line's file is in the sorted cache.
inline ::testing::AssertionResult ProjectIsInStep(KzProjectView& view) {
  const QoAutolock held(view.FileListLock());
  const auto& lines = view.FileLines();
  const auto& groups = view.Groups();
  if (groups.CountItems() == 0) return ::testing::AssertionFailure() << "the project has no group";
  int32_t position = 0;
  int32_t row = 0;
  for (int32_t g = 0; g < groups.CountItems(); ++g) {
    KzSectionLine* group = groups.ItemAt(g);
    if (group->group != group)
      return ::testing::AssertionFailure() << "group " << g << " not its own";
    if (view.ItemAtRow(row++) != group) {
      return ::testing::AssertionFailure() << "group " << g << " is not at row " << row - 1;
    }
    if (group->fileCount < 0 || position + group->fileCount > lines.CountItems()) {
      return ::testing::AssertionFailure() << "group " << g << " counts " << group->fileCount;
    }
    KzProjectLine* first = group->fileCount ? lines.ItemAt(position) : nullptr;
    if (group->firstLine != first) {
      return ::testing::AssertionFailure() << "group " << g << " names another first line";
    }
    for (int32_t i = position; i < position + group->fileCount; ++i) {
      KzProjectLine* line = lines.ItemAt(i);
      if (line->group != group) {
        return ::testing::AssertionFailure() << "file line " << i << " is not of group " << g;
      }
      if (group->expanded && view.ItemAtRow(row++) != line) {
        return ::testing::AssertionFailure() << "file line " << i << " is not at row " << row - 1;
      }
    }
    position += group->fileCount;
  }
  if (position != lines.CountItems()) {
    return ::testing::AssertionFailure() << lines.CountItems() - position << " lines in no group";
  }
  if (row != view.CountRows()) {
    return ::testing::AssertionFailure() << view.CountRows() - row << " rows too many";
  }
  const KzSourceFileList& cache = view.SourceFiles();
  for (int32_t i = 0; i < lines.CountItems(); ++i) {
    auto* line = static_cast<KzSourceFileLine*>(lines.ItemAt(i));
    if (!line->file || cache.IndexOf(line->file) < 0) {
      return ::testing::AssertionFailure() << "the file of line " << i << " is not in the cache";
    }
  }
  for (int32_t i = 1; i < cache.CountItems(); ++i) {
    if (std::strcmp(cache.ItemAt(i - 1)->name.data, cache.ItemAt(i)->name.data) > 0) {
      return ::testing::AssertionFailure() << "the cache is not sorted at " << i;
    }
  }
  const AccessPathsPrefs& paths = view.AccessPathsRecord();
  if (paths.systemPathCount != view.SystemPaths().CountItems() ||
      paths.projectPathCount != view.ProjectPaths().CountItems()) {
    return ::testing::AssertionFailure() << "the access path counts are not the lists'";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace project_fixtures

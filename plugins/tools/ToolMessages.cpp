// A message of the tools reads:
//
//   ### kzccx86 Compiler Error:
//   #	int x = y;
//   #	        ^
//   # undefined identifier 'y'
//   #----------------------------------------------------------
//   File "/src/main.c"; Line 3
//   #----------------------------------------------------------
//
// The lines after "#" and a tab show the source line and, under it, the marks of the place; those
// after "# " are the text. A message without a "File" line is text alone, and so is a "# " line
// outside any message. The place becomes an offset into the file, the start of its line and the
// column of the marks, so that the IDE shows and opens the line that the message names.
#include "plugins/tools/ToolMessages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/storage/File.h"

namespace {

// A message as it is read: its record, and the marks under its source line.
struct Reading {
  ToolMessage* record = nullptr;
  int sourceLines = 0;
  int32_t markColumn = 0;
  int32_t markLength = 0;
};

ToolMessage* NewRecord(bool warning) {
  auto* record = new ToolMessage();
  record->textOnly = 1;
  record->isWarning = warning ? 1 : 0;
  return record;
}

// "^^^" under the source line: its column and length.
void ReadMarks(const std::string& line, Reading* reading) {
  size_t first = line.find('^');
  if (first == std::string::npos || line.find_first_not_of(" ^") != std::string::npos) return;
  size_t last = line.find_last_of('^');
  reading->markColumn = int32_t(first);
  reading->markLength = int32_t(last - first + 1);
}

// The offset of a column of a line (from 1) in the file, where a CR, an LF or both end a line;
// -1 when the file can't be read or is shorter.
int32_t OffsetInFile(const char* path, int32_t line, int32_t column) {
  QoFile file(path, QO_READ_ONLY);
  off_t size;
  if (line < 1 || file.InitCheck() != QO_OK || file.GetSize(&size) != QO_OK) return -1;
  std::string text(size_t(size), '\0');
  if (file.ReadAt(0, text.data(), text.size()) != ssize_t(text.size())) return -1;
  size_t start = 0;
  for (int32_t at = 1; at < line; ++at) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) return -1;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  size_t lineEnd = std::min(text.find_first_of("\r\n", start), text.size());
  size_t offset = std::min(start + size_t(column), lineEnd);
  return offset > size_t(INT32_MAX) ? -1 : int32_t(offset);
}

// Turns the read marks into the record's selection.
void SetPlace(const Reading& reading) {
  ToolMessage* record = reading.record;
  record->offset = OffsetInFile(record->path, record->line, reading.markColumn);
  record->length = record->offset < 0 ? 0 : int16_t(reading.markLength);
}

void AppendText(ToolMessage* record, const std::string& text) {
  size_t used = std::strlen(record->text);
  if (used && used + 1 < sizeof record->text) record->text[used++] = '\n';
  std::strncpy(record->text + used, text.c_str(), sizeof record->text - 1 - used);
}

// `File "path"; Line N`: the path and the line.
bool ReadPosition(const std::string& line, ToolMessage* record) {
  if (line.rfind("File \"", 0) != 0) return false;
  size_t end = line.find('"', 6);
  if (end == std::string::npos) return false;
  std::string path = line.substr(6, end - 6);
  std::strncpy(record->path, path.c_str(), sizeof record->path - 1);
  size_t number = line.find("Line ", end);
  record->line = number == std::string::npos ? 0 : std::atoi(line.c_str() + number + 5);
  record->textOnly = 0;
  return true;
}

}  // namespace

std::vector<ToolMessage*> ToolMessages_Parse(const std::string& output) {
  std::vector<ToolMessage*> records;
  Reading current;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("###", 0) == 0) {
      current = {NewRecord(line.find("Warning") != std::string::npos)};
      records.push_back(current.record);
    } else if (line.rfind("#\t", 0) == 0) {
      // The source line, which the IDE shows from the file itself, then its marks.
      if (current.record && current.sourceLines++ == 1) ReadMarks(line.substr(2), &current);
    } else if (line.rfind("#-", 0) == 0) {
      // The rules around the place.
    } else if (line.rfind("# ", 0) == 0) {
      if (!current.record) {
        current = {NewRecord(false)};
        records.push_back(current.record);
      }
      AppendText(current.record, line.substr(2));
    } else if (current.record && ReadPosition(line, current.record)) {
      SetPlace(current);
      current = {};
    } else if (!line.empty()) {
      // Plain output of a tool counts as a message of its own.
      ToolMessage* plain = NewRecord(false);
      AppendText(plain, line);
      records.push_back(plain);
      current = {};
    }
  }
  return records;
}

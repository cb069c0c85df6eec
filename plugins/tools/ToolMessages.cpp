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
// The lines after "#" and a tab show the source; those after "# " are the text. A message
// without a "File" line is text alone, and so is a "# " line outside any message.
#include "plugins/tools/ToolMessages.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

ToolMessage* NewRecord(bool warning) {
  auto* record = new ToolMessage();
  record->textOnly = 1;
  record->isWarning = warning ? 1 : 0;
  return record;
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
  ToolMessage* current = nullptr;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("###", 0) == 0) {
      current = NewRecord(line.find("Warning") != std::string::npos);
      records.push_back(current);
    } else if (line.rfind("#\t", 0) == 0 || line.rfind("#-", 0) == 0) {
      // The source excerpt and the rules: the IDE shows the file itself.
    } else if (line.rfind("# ", 0) == 0) {
      if (!current) {
        current = NewRecord(false);
        records.push_back(current);
      }
      AppendText(current, line.substr(2));
    } else if (current && ReadPosition(line, current)) {
      current = nullptr;
    } else if (!line.empty()) {
      // Plain output of a tool counts as a message of its own.
      ToolMessage* plain = NewRecord(false);
      AppendText(plain, line);
      records.push_back(plain);
      current = nullptr;
    }
  }
  return records;
}

// The rows of the project list. Every row is a project line: a group (a section line) or a file
// line (SourceFileLine.h, FileLines.h). The base fixes the columns that every row shares, a name,
// the code and data sizes and a pop-up box at the right edge, and the operations the project view
// calls on any row. A group owns no lines: it names the run of the project's file-line list that
// belongs to it, by its first line and its count.
#pragma once

#include <cstdint>

#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"
#include "platform/app/Geometry.h"
#include "platform/kernel/Status.h"

class KzBlockFile;
class KzCompile;
class KzProjectView;
class KzSectionLine;
class QoBitmap;
class QoMenu;
class QoView;

// A size that is not known is stored and shown as this, "n/a".
constexpr int32_t kUnknownSize = -1;

class KzProjectLine {
 public:
  KzProjectLine(KzSectionLine* group, KzProjectView* projectView);
  KzProjectLine(const KzProjectLine&) = delete;
  KzProjectLine& operator=(const KzProjectLine&) = delete;
  virtual ~KzProjectLine() = default;

  virtual void Draw(QoRect frame, QoRect update, QoView* view) = 0;
  // `where` is in the view's coordinates; the row's frame gives its top.
  virtual bool MouseDown(QoRect frame, QoPoint where, bool selected, uint32_t modifiers,
                         uint32_t buttons);
  // Whether a click belongs to the line (its pop-up box, a context click) rather than to the
  // list's selection.
  virtual bool ClaimsClick(QoRect frame, QoPoint where, bool selected, uint32_t modifiers,
                           uint32_t buttons);
  virtual void Open() {}
  // A tool job of the `ToolAction` kind, owned by the caller, or null.
  virtual KzCompile* StartCompile(int32_t kind);
  virtual bool HasBuilder() { return false; }
  // The block file's status; the first failure ends a save.
  virtual status_t Write(KzBlockFile* file) = 0;
  virtual void FillPopupMenu(QoMenu* /*menu*/) {}
  virtual const char* Name() = 0;
  // The text in the name column, clipped to it, in the view's current font.
  virtual void DrawName(QoRect frame, QoRect update, QoView* view, const char* text);

  // The code and data columns, in the view's current font.
  void DrawSizes(QoRect frame, QoRect update, QoView* view);

  KzProjectView* projectView;
  KzSectionLine* group;  // a group's group is itself
  int32_t codeSize = 0;
  int32_t dataSize = 0;
};

// Where the columns of every row lie, shared by all rows; x is from the row's left, y from its top.
struct ProjectLineLayout {
  float nameRight = 0;
  float codeRight = 0;
  float dataRight = 0;
  QoRect popupBox{250, 2, 259, 11};  // until the first layout
};
const ProjectLineLayout& ProjectLine_Layout();

// The columns of every row, laid out for the project window's width.
void SetProjectColumns(float width);

// The pop-up box of file rows, and the mark of a file being compiled.
const QoBitmap* ProjectLine_FileBoxBitmap();
void ProjectLine_DrawCheckMark(QoView* view, QoPoint where);

// The text of a size column: "n/a", the number, or the number of kilobytes and "K".
KzString ProjectLine_SizeText(int32_t size);

// The triangles of the project's groups and of the triangle lists: collapsed, expanded, and the
// frame between them.
void InitTriangleBitmaps();
enum class TriangleBitmap { Collapsed, Expanded, Halfway };
const QoBitmap* TriangleBitmapOf(TriangleBitmap which);

// The 80-byte record of a 'Sect' block, as it lies in the file.
struct SectionRecord {
  static constexpr uint32_t kSize = 80;
  static constexpr uint32_t kNameSize = 64;  // the name may fill it, without a NUL

  int32_t fileCount = 0;
  int32_t codeSize = 0;
  int32_t dataSize = 0;
  bool expanded = true;
  char name[kNameSize + 1] = {};  // always ends in NUL here

  void ToDisk(uint8_t (&bytes)[kSize]) const;
  static SectionRecord FromDisk(const uint8_t (&bytes)[kSize]);
};

class KzSectionLine : public KzProjectLine {
 public:
  // A new, empty, expanded group "New Group".
  KzSectionLine(KzProjectView* projectView, KzList<KzProjectLine*>* fileLines);
  // A group from the record of the 'Sect' block that `file` has entered. Its count starts at 0 and
  // grows as the reader adds the lines that follow.
  KzSectionLine(KzProjectView* projectView, KzList<KzProjectLine*>* fileLines, KzBlockFile* file);

  void Draw(QoRect frame, QoRect update, QoView* view) override;
  bool MouseDown(QoRect frame, QoPoint where, bool selected, uint32_t modifiers,
                 uint32_t buttons) override;
  bool ClaimsClick(QoRect frame, QoPoint where, bool selected, uint32_t modifiers,
                   uint32_t buttons) override;
  void Open() override;
  // The 'Sect' block, then each of the group's lines.
  status_t Write(KzBlockFile* file) override;
  void FillPopupMenu(QoMenu* menu) override;
  const char* Name() override { return name.data; }

  // Counts a line in and makes it the group's; it becomes the first line when it stands before it.
  void AddLine(KzProjectLine* line);
  // Counts a line out; the project view hears of a group that became empty.
  void RemoveLine(KzProjectLine* line);
  void SetName(const char* text);
  // 'CMRa' expands a collapsed group, 'CMLa' collapses an expanded one; whether anything changed.
  bool HandleKeyCommand(QoRect frame, uint32_t command, bool selected);
  void Expand(QoRect frame, bool selected);
  void Collapse(QoRect frame, bool selected);

  KzList<KzProjectLine*>* fileLines;  // the project's, in project order
  int32_t fileCount = 0;
  bool expanded = true;
  KzProjectLine* firstLine = nullptr;
  KzString name;

 private:
  void Toggle(QoRect frame, bool selected);
  void Animate(QoRect frame, bool selected, TriangleBitmap final);
};

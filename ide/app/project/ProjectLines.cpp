// The rows of the project list that every line shares, and the group rows.
#include "ide/app/project/ProjectLines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "ide/app/project/BigEndian.h"
#include "ide/app/project/ChooseNameWindow.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/widgets/KzListView.h"
#include "platform/app/Message.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Menu.h"
#include "platform/interface/Region.h"
#include "platform/interface/Window.h"
#include "platform/kernel/FourCC.h"

namespace {

constexpr uint32_t kSectionTag = FourCC("Sect");
constexpr uint32_t kOpenFile = FourCC("OpFi");
// Expand and collapse carry the same codes as kExpandGroupMessage and kCollapseGroupMessage in
// ProjectMessages.h but are defined separately here, so a changed code has to change in both
// places.
constexpr uint32_t kExpandCommand = FourCC("CMRa");
constexpr uint32_t kCollapseCommand = FourCC("CMLa");
constexpr const char kNewGroupName[] = "New Group";

// The columns, from the right edge of the window.
constexpr float kDataMargin = 20;
constexpr float kColumnWidth = 40;
constexpr float kNameLeft = 22;
constexpr float kGroupNameLeft = 12;
constexpr float kBaselineAboveBottom = 3;
constexpr float kColumnHeight = 10;
constexpr float kPopupBoxSize = 10;
constexpr float kPopupBoxGap = 4;
// Sizes from this on are shown in kilobytes.
constexpr int32_t kLargestPlainSize = 99999;

// The triangle of a group, and how long its halfway frame shows.
constexpr float kTriangleWidth = 8;
constexpr float kTriangleHeight = 12;
constexpr auto kTriangleFrameTime = std::chrono::microseconds(100000);

// One layout serves the rows of all windows. SetProjectColumns overwrites every field, so the
// width set last decides both where rows draw and where clicks on the pop-up box are found.
ProjectLineLayout layout;

// The bitmaps that every row shares: the pop-up boxes of file and group rows, and the mark of a
// file being compiled. Pixels are indexes into the system's colour map.
struct RowBitmaps {
  std::unique_ptr<QoBitmap> fileBox;
  std::unique_ptr<QoBitmap> groupBox;
  std::unique_ptr<QoBitmap> checkMark;
};
RowBitmaps rowBitmaps;
std::unique_ptr<QoBitmap> triangles[3];

constexpr uint8_t kClear = QO_TRANSPARENT_8_BIT;
constexpr uint8_t kOutline = 38;
constexpr uint8_t kFill = 108;

// A 10 x 10 picture drawn from text: '#' black, '.' white, ' ' clear.
using BoxPicture = const char* [10];

constexpr BoxPicture kFileBoxPicture = {
    "##########", "#........#", "#.#......#", "#.###....#", "#.#####..#",
    "#.#####..#", "#.###....#", "#.#......#", "#........#", "##########",
};
constexpr BoxPicture kGroupBoxPicture = {
    "##########", "#........#", "#........#", "#.######.#", "#..####..#",
    "#...##...#", "#........#", "#........#", "#........#", "##########",
};
constexpr BoxPicture kCheckMarkPicture = {
    "          ", "         #", "        ##", "       ## ", "#     ##  ",
    "##   ##   ", " ## ##    ", "  ###     ", "   #      ", "          ",
};

// 8 x 12 triangles: 'o' outline, 'f' fill, ' ' clear.
using TrianglePicture = const char* [12];

constexpr TrianglePicture kCollapsedPicture = {
    "        ", "o       ", "oo      ", "ofo     ", "offo    ", "offfo   ",
    "offfo   ", "offo    ", "ofo     ", "oo      ", "o       ", "        ",
};
constexpr TrianglePicture kExpandedPicture = {
    "        ", "        ", "        ", "oooooooo", "offffffo", " offffo ",
    " offffo ", "  offo  ", "  offo  ", "   oo   ", "        ", "        ",
};
constexpr TrianglePicture kHalfwayPicture = {
    "        ", "        ", "      o ", "     oo ", "    ofo ", "   offo ",
    "  offfo ", " offffo ", "oooooooo", "        ", "        ", "        ",
};

// Black and white are looked up in the system's colour map at run time, while the outline and fill
// are fixed indexes into it. Any character without a case of its own, not just a space, becomes a
// clear pixel.
uint8_t PixelOf(char c) {
  switch (c) {
    case '#': return index_for_color({0, 0, 0, 255});
    case '.': return index_for_color({255, 255, 255, 255});
    case 'o': return kOutline;
    case 'f': return kFill;
    default: return kClear;
  }
}

// The height is deduced from the picture, but the width must be passed because each row is only a
// pointer. Every row string needs at least `width` characters, or PixelOf would be handed
// characters from beyond its end.
template <size_t Rows>
std::unique_ptr<QoBitmap> MakeBitmap(const char* const (&picture)[Rows], float width) {
  // The rectangle includes its right and bottom edges, hence the subtractions: a 10 x 10 picture
  // gets the bounds 0, 0, 9, 9.
  auto bitmap = std::make_unique<QoBitmap>(QoRect(0, 0, width - 1, Rows - 1), QO_COLOR_8_BIT);
  uint8_t* bits = bitmap->Bits();
  for (size_t y = 0; y < Rows; ++y) {
    for (size_t x = 0; x < size_t(width); ++x) {
      // Rows are stepped by BytesPerRow, not by the width, because a bitmap may pad its rows.
      bits[y * bitmap->BytesPerRow() + x] = PixelOf(picture[y][x]);
    }
  }
  return bitmap;
}

// Lines and triangle lists of several windows may be the first to ask.
std::once_flag rowBitmapsMade;
std::once_flag trianglesMade;

// Runs from the constructor of every project line, so the shared bitmaps exist before any row can
// be drawn. Later calls do nothing, and a thread that arrives during the first call waits until
// all three bitmaps are made.
void MakeRowBitmaps() {
  std::call_once(rowBitmapsMade, [] {
    rowBitmaps.fileBox = MakeBitmap(kFileBoxPicture, kPopupBoxSize);
    rowBitmaps.groupBox = MakeBitmap(kGroupBoxPicture, kPopupBoxSize);
    rowBitmaps.checkMark = MakeBitmap(kCheckMarkPicture, kPopupBoxSize);
  });
}

// Draws a bitmap with its clear pixels left alone.
void DrawTransparent(QoView* view, const QoBitmap* bitmap, QoPoint where) {
  // The view's drawing mode is put back afterwards, so text and bitmaps drawn next are not
  // affected by the overlay mode.
  const drawing_mode mode = view->DrawingMode();
  view->SetDrawingMode(QO_OP_OVER);
  view->DrawBitmap(bitmap, where);
  view->SetDrawingMode(mode);
}

QoRect PopupBoxIn(QoRect frame) { return layout.popupBox.OffsetByCopy(frame.left, frame.top); }

// The display row of a line; -1 when it has none.
int32_t RowOf(KzProjectView* view, const KzProjectLine* line) {
  // The view may have no item list yet, which counts as having no row.
  return view->Items() ? view->Items()->IndexOf(line) : -1;
}

// The point relative to the row's top.
QoPoint InRow(QoRect frame, QoPoint where) { return {where.x, where.y - frame.top}; }

}  // namespace

const ProjectLineLayout& ProjectLine_Layout() { return layout; }

// Works from the right edge inwards. For a width of 300 the data column ends at 280, the code
// column at 240 and the names at 200, and the pop-up box spans x 284 to 293 and y 1 to 10. Both
// edges belong to the box, which makes it 10 pixels each way.
void SetProjectColumns(float width) {
  layout.dataRight = width - kDataMargin;
  layout.codeRight = layout.dataRight - kColumnWidth;
  layout.nameRight = layout.codeRight - kColumnWidth;
  const float boxLeft = layout.dataRight + kPopupBoxGap;
  layout.popupBox = {boxLeft, 1, boxLeft + kPopupBoxSize - 1, kPopupBoxSize};
}

// Any negative size counts as unknown, not just kUnknownSize. 99998 is still shown in full, while
// 99999 becomes "97K", because the division by 1024 drops the remainder.
KzString ProjectLine_SizeText(int32_t size) {
  if (size < 0) return KzString("n/a");
  if (size < kLargestPlainSize) return KzString(size);
  KzString text(size / 1024);
  text += "K";
  return text;
}

void InitTriangleBitmaps() {
  std::call_once(trianglesMade, [] {
    triangles[int(TriangleBitmap::Collapsed)] = MakeBitmap(kCollapsedPicture, kTriangleWidth);
    triangles[int(TriangleBitmap::Expanded)] = MakeBitmap(kExpandedPicture, kTriangleWidth);
    triangles[int(TriangleBitmap::Halfway)] = MakeBitmap(kHalfwayPicture, kTriangleWidth);
  });
}

const QoBitmap* TriangleBitmapOf(TriangleBitmap which) {
  // Making the bitmaps on demand lets callers that never created a group, such as the triangle
  // lists, ask for a triangle without any setup.
  InitTriangleBitmaps();
  return triangles[int(which)].get();
}

// Null until the first project line has been constructed, since only that constructor makes the
// row bitmaps. The check mark below depends on it in the same way.
const QoBitmap* ProjectLine_FileBoxBitmap() { return rowBitmaps.fileBox.get(); }
void ProjectLine_DrawCheckMark(QoView* view, QoPoint where) {
  DrawTransparent(view, rowBitmaps.checkMark.get(), where);
}

// KzProjectLine

KzProjectLine::KzProjectLine(KzSectionLine* group, KzProjectView* projectView)
    : projectView(projectView), group(group) {
  MakeRowBitmaps();
}

bool KzProjectLine::MouseDown(QoRect, QoPoint, bool, uint32_t, uint32_t) { return false; }

bool KzProjectLine::ClaimsClick(QoRect, QoPoint, bool, uint32_t, uint32_t) { return false; }

KzCompile* KzProjectLine::StartCompile(int32_t) { return nullptr; }

void KzProjectLine::DrawName(QoRect frame, QoRect update, QoView* view, const char* text) {
  const QoRect column(frame.left, frame.top, frame.left + layout.nameRight, frame.bottom);
  if (!column.Intersects(update)) return;
  // Clipped to this row's part of the column, so that no row draws over another.
  const QoRegion clip(column);
  view->ConstrainClippingRegion(&clip);
  view->DrawString(text, {frame.left + kNameLeft, frame.bottom - kBaselineAboveBottom});
  // Lifts the clipping again; otherwise the size columns and the rows drawn next would stay
  // confined to this name column.
  view->ConstrainClippingRegion(nullptr);
}

void KzProjectLine::DrawSizes(QoRect frame, QoRect update, QoView* view) {
  struct Column {
    float right;
    int32_t size;
  };
  // Both sizes are copied under the lock and drawn after it is released, so they belong to the
  // same moment and a job never waits for drawing.
  Column columns[2];
  {
    // A job may be booking new sizes.
    QoAutolock guard(projectView->FileListLock());
    columns[0] = {layout.codeRight, codeSize};
    columns[1] = {layout.dataRight, dataSize};
  }
  // Each box starts one pixel right of the previous column's end. With the columns of a 300 wide
  // window the code box covers x 201 to 240 and the data box 241 to 280, counted from the row's
  // left.
  float left = layout.nameRight + 1;
  for (const auto& column : columns) {
    const QoRect box(frame.left + left, frame.top, frame.left + left + kColumnWidth - 1,
                     frame.top + kColumnHeight - 1);
    left = column.right + 1;
    if (!box.Intersects(update)) continue;
    const KzString text = ProjectLine_SizeText(column.size);
    // Right-aligned: the text's measured width is taken off the column's right edge, so a text 30
    // wide in a column ending at 240 starts at 210.
    const float x = frame.left + column.right - view->StringWidth(text.data);
    view->DrawString(text.data, {x, frame.bottom - kBaselineAboveBottom});
  }
}

// SectionRecord

void SectionRecord::ToDisk(uint8_t (&bytes)[kSize]) const {
  // Clearing first gives the unused part of the name field, and the three bytes after it (77 to
  // 79), a fixed value of zero in the file.
  std::memset(bytes, 0, kSize);
  BigEndian_Store<int32_t>(bytes + 0, fileCount);
  BigEndian_Store<int32_t>(bytes + 4, codeSize);
  BigEndian_Store<int32_t>(bytes + 8, dataSize);
  bytes[12] = expanded;
  // Copies at most 64 bytes and adds no NUL of its own: a shorter name is ended by the zeros
  // already there, and a full one runs to the end of its field.
  std::memcpy(bytes + 13, name, strnlen(name, kNameSize));
}

SectionRecord SectionRecord::FromDisk(const uint8_t (&bytes)[kSize]) {
  SectionRecord record;
  record.fileCount = BigEndian_Load<int32_t>(bytes + 0);
  record.codeSize = BigEndian_Load<int32_t>(bytes + 4);
  record.dataSize = BigEndian_Load<int32_t>(bytes + 8);
  record.expanded = bytes[12] != 0;
  // A name of 64 characters fills its field without a NUL.
  const char* stored = reinterpret_cast<const char*>(bytes + 13);
  // The copy needs no terminator, because the record's name array starts out zeroed and is one
  // byte longer than the stored field.
  std::memcpy(record.name, stored, strnlen(stored, kNameSize));
  return record;
}

// KzSectionLine

KzSectionLine::KzSectionLine(KzProjectView* projectView, KzList<KzProjectLine*>* fileLines)
    : KzProjectLine(this, projectView), fileLines(fileLines), name(kNewGroupName) {
  InitTriangleBitmaps();
}

KzSectionLine::KzSectionLine(KzProjectView* projectView, KzList<KzProjectLine*>* fileLines,
                             KzBlockFile* file)
    : KzSectionLine(projectView, fileLines) {
  // The zeros matter for the result: a record of only 12 bytes still gives its count and sizes,
  // and its missing flag byte reads as a collapsed group.
  uint8_t bytes[SectionRecord::kSize] = {};
  // A short record keeps the zeros of the rest.
  file->ReadBytes(std::min(file->BytesLeft(), SectionRecord::kSize), bytes);
  const SectionRecord record = SectionRecord::FromDisk(bytes);
  codeSize = record.codeSize;
  dataSize = record.dataSize;
  expanded = record.expanded;
  name = record.name;
}

void KzSectionLine::Draw(QoRect frame, QoRect update, QoView* view) {
  const QoFont bold = QoFont::Bold();
  view->SetFont(&bold);
  if (QoRect(frame.left, frame.top, frame.left + layout.nameRight, frame.bottom)
          .Intersects(update)) {
    view->DrawString(name.data, {frame.left + kGroupNameLeft, frame.bottom - kBaselineAboveBottom});
  }
  // The group box picture has no clear pixels, so it is drawn plainly, while the triangle needs
  // the transparent way.
  view->DrawBitmap(rowBitmaps.groupBox.get(), PopupBoxIn(frame).LeftTop());
  DrawTransparent(view,
                  TriangleBitmapOf(expanded ? TriangleBitmap::Expanded : TriangleBitmap::Collapsed),
                  frame.LeftTop());
}

// Handles two areas: the pop-up box opens the group's file menu, and the strip left of the name,
// 12 wide, toggles the group. Only the toggle returns true.
bool KzSectionLine::MouseDown(QoRect frame, QoPoint where, bool selected, uint32_t, uint32_t) {
  if (layout.popupBox.Contains(InRow(frame, where))) {
    KzPopupMenu menu("header", false, false);
    FillPopupMenu(&menu);
    menu.SetTargetForItems(projectView->Window());
    const QoRect box = PopupBoxIn(frame);
    menu.Go(projectView->ConvertToScreen(QoPoint(box.right + 3, box.top)));
    return false;
  }
  if (QoRect(frame.left, frame.top, frame.left + kGroupNameLeft, frame.bottom).Contains(where)) {
    Toggle(frame, selected);
    return true;
  }
  return false;
}

bool KzSectionLine::ClaimsClick(QoRect frame, QoPoint where, bool, uint32_t, uint32_t) {
  // Uses the same test as MouseDown's first branch, and the two must stay in step. A click on the
  // triangle is not claimed here.
  return layout.popupBox.Contains(InRow(frame, where));
}

void KzSectionLine::Open() {
  auto* window = new KzChooseNameWindow(projectView->Window(), this, name.data);
  window->Show();
}

status_t KzSectionLine::Write(KzBlockFile* file) {
  SectionRecord record;
  record.fileCount = fileCount;
  record.codeSize = codeSize;
  record.dataSize = dataSize;
  record.expanded = expanded;
  // A name longer than 64 bytes is cut to fit the record. The record's zeroed array supplies the
  // closing NUL.
  std::memcpy(record.name, name.data, strnlen(name.data, SectionRecord::kNameSize));
  uint8_t bytes[SectionRecord::kSize];
  record.ToDisk(bytes);
  status_t status = file->BeginBlock(kSectionTag);
  if (status == 0) status = file->WriteBytes(sizeof bytes, bytes);
  if (status == 0) status = file->EndBlock(0);
  // The group's lines are the `fileCount` entries of the shared list from `firstLine` on, so they
  // must stand together there. An empty group writes only its own block.
  const int32_t first = fileLines->IndexOf(firstLine);
  for (int32_t i = 0; status == 0 && first >= 0 && i < fileCount; ++i) {
    status = fileLines->ItemAt(first + i)->Write(file);
  }
  return status;
}

void KzSectionLine::FillPopupMenu(QoMenu* menu) {
  // The finder may be binding the files meanwhile.
  QoAutolock guard(projectView->FileListLock());
  const int32_t first = fileLines->IndexOf(firstLine);
  for (int32_t i = 0; first >= 0 && i < fileCount; ++i) {
    auto* line = dynamic_cast<KzSourceFileLine*>(fileLines->ItemAt(first + i));
    entry_ref ref;
    // Lines that are not source files, or whose file cannot supply a ref, are left out, so the
    // menu may have fewer items than the group has files.
    if (line == nullptr || line->file == nullptr || line->file->GetRef(&ref) != 0) continue;
    auto* message = new QoMessage(kOpenFile);
    message->AddRef("refs", &ref);
    menu->AddItem(new QoMenuItem(line->file->name.data, message));
  }
}

// Unless the group is empty, the line must already stand in `fileLines`, because its position
// decides whether it becomes the first. With the list A, B, C and B as first line, adding C meets
// C before B and changes nothing; adding A meets B first, so A becomes the first line.
void KzSectionLine::AddLine(KzProjectLine* line) {
  ++fileCount;
  line->group = this;
  if (firstLine == nullptr) {
    firstLine = line;
    return;
  }
  // Lines are mostly added at the group's end, as a project is read: from the list's end, the
  // later of the two comes first.
  for (int32_t i = fileLines->CountItems() - 1; i >= 0; --i) {
    KzProjectLine* item = fileLines->ItemAtFast(i);
    if (item == line) return;
    if (item == firstLine) break;
  }
  firstLine = line;
}

// Must run while the line is still in `fileLines`, since the group's next first line is found as
// the entry after it. That entry belongs to the group because its lines stand together.
void KzSectionLine::RemoveLine(KzProjectLine* line) {
  --fileCount;
  if (line != firstLine) return;
  if (fileCount > 0) {
    firstLine = fileLines->ItemAt(fileLines->IndexOf(line) + 1);
    return;
  }
  firstLine = nullptr;
  // Comes last, when the group's own fields are settled; nothing here touches the group after the
  // view has been told.
  projectView->RemoveGroupLine(this);
}

void KzSectionLine::SetName(const char* text) { name = text; }

bool KzSectionLine::HandleKeyCommand(QoRect frame, uint32_t command, bool selected) {
  const bool changes =
      (command == kExpandCommand && !expanded) || (command == kCollapseCommand && expanded);
  if (changes) Toggle(frame, selected);
  return changes;
}

// Expand and Collapse change only the displayed rows, so the flag is flipped here once they are
// done. The row is then redrawn with its new triangle, and the project is marked dirty because the
// flag is saved in the group's record.
void KzSectionLine::Toggle(QoRect frame, bool selected) {
  if (expanded) {
    Collapse(frame, selected);
  } else {
    Expand(frame, selected);
  }
  expanded = !expanded;
  projectView->InvalidateRow(RowOf(projectView, this));
  projectView->MarkDirty();
}

void KzSectionLine::Animate(QoRect frame, bool selected, TriangleBitmap final) {
  const QoRect triangle(frame.left, frame.top, frame.left + kTriangleWidth,
                        frame.top + kTriangleHeight);
  const rgb_color low = projectView->LowColor();
  // The old triangle is erased with the low colour, which must match the row's background, so a
  // selected row borrows the highlight colour until the end.
  if (selected) projectView->SetLowColor(HiliteColor());
  projectView->FillRect(triangle, QO_SOLID_LOW);
  DrawTransparent(projectView, TriangleBitmapOf(TriangleBitmap::Halfway), triangle.LeftTop());
  // Without this Sync the halfway frame might not reach the screen before the pause. The pause
  // holds up the calling thread for a tenth of a second.
  projectView->Sync();
  std::this_thread::sleep_for(kTriangleFrameTime);
  projectView->FillRect(triangle, QO_SOLID_LOW);
  DrawTransparent(projectView, TriangleBitmapOf(final), triangle.LeftTop());
  projectView->Sync();
  projectView->SetLowColor(low);
}

void KzSectionLine::Expand(QoRect frame, bool selected) {
  Animate(frame, selected, TriangleBitmap::Expanded);
  const int32_t row = RowOf(projectView, this);
  const int32_t first = fileLines->IndexOf(firstLine);
  for (int32_t i = 0; first >= 0 && i < fileCount; ++i) {
    // Files go directly below the group in project order: for a group in row 4 with three files,
    // into rows 5, 6 and 7.
    projectView->InsertRows(row + 1 + i, fileLines->ItemAt(first + i), 0);
  }
}

void KzSectionLine::Collapse(QoRect frame, bool selected) {
  Animate(frame, selected, TriangleBitmap::Collapsed);
  // Removes as many rows as the group counts files, so while a group is expanded each of its lines
  // must have a row, or rows of the next group would go too.
  projectView->RemoveRows(RowOf(projectView, this) + 1, fileCount);
}

/*
 * Turns the records of tools into rows for the message list, then draws those rows and opens the
 * places they name. Tool records are converted to IdeMsgText and share MakeErrorRow with the IDE's
 * own messages, while MakeInfoRow builds the info rows directly. A row keeps its whole text in one
 * string with line breaks, and lineCount, excerptLine and excerptColumn describe that string, so
 * whatever changes the text must keep them in step for Draw. Open uses the file and token stored
 * in the row, or a window's title when there is no file.
 */
#include "ide/build/messages/MessageItems.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "common/formats/IdeMessages.h"
#include "ide/addons/ToolMessage.h"
#include "ide/app/support/WindowHelpers.h"
#include "ide/app/widgets/KzListView.h"
#include "platform/app/Application.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Window.h"
#include "platform/storage/File.h"

namespace {

constexpr uint32_t kOpenFile = FourCC("OpFi");
constexpr uint32_t kGoToLine = FourCC("GTLn");
constexpr int32_t kMostPrefixLength = 32;
// Leaves room for the icon, which is 16 wide and drawn from 2 to 18.
constexpr float kTextLeft = 20;

// A field that is filled to its end without a NUL is read up to its size and no further. The view
// points into the record, so it must be copied before the record goes.
std::string_view Field(const char* text, size_t size) { return {text, strnlen(text, size)}; }

void ReplaceAll(std::string& text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
}

void TrimTrailingNewlines(std::string& text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
}

// The length of the text's last line.
size_t LastLineLength(const std::string& text) {
  size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text.size() : text.size() - newline - 1;
}

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// 0 for LF (or no line break at all), 1 for CR, 2 for CR LF: what the first line break is.
int LineEndKind(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0' || text[i] == '\n') return 0;
    if (text[i] == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  }
  return 0;
}

template <class Row>
std::unique_ptr<KzMessageItem> MakeRow(bool warning) {
  if (warning) return std::make_unique<KzWarningMessage>();
  return std::make_unique<Row>();
}

// What a positioned message adds when its file can be read: the source line of the place.
// `source` holds the file's bytes and a NUL after them.
void AddExcerpt(KzMessageItem& row, std::string& text, const std::string& source) {
  // The last byte is the added NUL and not part of the file. The start may equal the file size, in
  // which case it reads that NUL.
  const size_t fileSize = source.size() - 1;
  int32_t start = row.token.selectionStart;
  // A place on the break that ends a line steps back onto the line: in "ab\ncd" offset 2 becomes
  // 1, and the excerpt is "ab".
  if (start > 0 && IsLineBreak(source[size_t(start)])) --start;
  row.token.selectionStart = start;
  int kind = LineEndKind(source);
  // The line begins after the last line break at or before the place: a place still on a line
  // break after the step back (an empty line) shows the line that follows that break.
  size_t lineStart = size_t(start);
  if (IsLineBreak(source[lineStart])) {
    ++lineStart;
  } else {
    while (lineStart > 0 && !IsLineBreak(source[lineStart - 1])) --lineStart;
  }
  size_t lineEnd = lineStart;
  while (lineEnd < fileSize && source[lineEnd] != '\0' && !IsLineBreak(source[lineEnd])) {
    ++lineEnd;
  }
  // Measured before the excerpt is appended, because the excerpt continues the text's last line,
  // the one with the file name and line number.
  size_t before = LastLineLength(text);
  text += "   ";
  text.append(source, lineStart, lineEnd - lineStart);
  row.hasExcerpt = true;
  row.excerptLine = row.lineCount - 1;
  // The column stays inside the source line.
  size_t column = size_t(start) > lineStart ? size_t(start) - lineStart : 0;
  row.excerptColumn = int32_t(before + 3 + column);

  // A message that brought no token text takes it from the file, cut to the smallest of three
  // limits: a selection of 40 with 100 bytes left gives 32.
  if (row.token.prefix[0] == '\0' && row.token.selectionLength > 0) {
    auto n = int32_t(std::min<size_t>(
        {size_t(kMostPrefixLength), size_t(row.token.selectionLength), fileSize - size_t(start)}));
    if (n > 0) {
      std::memset(row.token.prefix, 0, sizeof row.token.prefix);
      std::memcpy(row.token.prefix, source.data() + start, size_t(n));
      row.token.prefixLength = n;
      row.token.prefixOffset = 0;
    }
  }
  // In a CR LF file the offset is reduced by one for each line before the place, as if each break
  // were a single character: in "ab\r\ncd" the "c" on line index 1 moves from 4 to 3. This comes
  // last because the code above needs the offset into the file's bytes.
  if (start > 0 && kind == 2) row.token.selectionStart -= row.token.line;
}

bool ReadWholeFile(const entry_ref& ref, size_t atLeast, std::string* text) {
  QoFile file(&ref, QO_READ_ONLY);
  off_t size;
  if (file.InitCheck() != QO_OK || file.GetSize(&size) != QO_OK || size_t(size) < atLeast) {
    // A file shorter than the wanted offset is refused, so the caller can index the text at that
    // offset. One of exactly that size passes.
    return false;
  }
  text->assign(size_t(size) + 1, '\0');
  return file.ReadAt(0, text->data(), size_t(size)) == ssize_t(size);
}

}  // namespace

int32_t CountTextLines(const char* text) {
  // Counts breaks plus one: "a\nb" has 2 lines and an empty text has 1. A trailing newline would
  // add an empty line, so MakeErrorRow trims those first.
  return int32_t(std::count(text, text + std::strlen(text), '\n')) + 1;
}

std::unique_ptr<KzMessageItem> MakeErrorRow(const IdeMsgText& record) {
  std::unique_ptr<KzMessageItem> row = MakeRow<KzErrorMessage>(record.warning);
  std::string text;
  if (!record.hasPosition) {
    text = (record.warning ? "Warning   : " : "Error   : ") + record.text;
    TrimTrailingNewlines(text);
    ReplaceAll(text, '\t', ' ');
    row->lineCount = CountTextLines(text.c_str());
    row->text = text.c_str();
    return row;
  }

  const MessagePosition& position = record.position;
  PositionToken& token = row->token;
  row->hasPosition = true;
  token.line = position.line - 1;
  token.selectionStart = position.offset;
  token.selectionLength = position.length;
  token.prefixLength = std::clamp<int32_t>(position.tokenLength, 0, kMostPrefixLength);
  token.prefixOffset = position.tokenOffset;
  std::string prefix = position.token.substr(0, kMostPrefixLength);
  ReplaceAll(prefix, '\r', '\n');
  prefix.copy(token.prefix, prefix.size());

  text = (record.warning ? "Warning : " : "Error   : ") + record.text;
  // Has to come before the trim and the count, which both look only for '\n'.
  ReplaceAll(text, '\r', '\n');
  TrimTrailingNewlines(text);
  row->lineCount = CountTextLines(text.c_str());

  const std::string& path = position.path;
  size_t slash = path.rfind('/');
  // A path without a slash adds no file line, and the row then gets neither a file nor a file
  // name.
  if (slash != std::string::npos) {
    std::string leaf = path.substr(slash + 1);
    text += "\n" + leaf + " line " + std::to_string(position.line);
    ++row->lineCount;
    row->lineNumber = position.line - 1;
    QoEntry entry(path.c_str());
    entry_ref ref;
    if (!entry.Exists() || entry.GetRef(&ref) != QO_OK) {
      // With no such file on disk the leaf name is kept, and Open looks for a window with that
      // title.
      row->fileName = leaf.c_str();
    } else {
      row->file = ref;
      row->hasFile = true;
      std::string source;
      // A negative offset means that there is no place to show, so the file is not read.
      if (token.selectionStart >= 0 && ReadWholeFile(ref, size_t(token.selectionStart), &source)) {
        AddExcerpt(*row, text, source);
      }
    }
  }
  // One character replaces one, so the excerpt column computed before still fits.
  ReplaceAll(text, '\t', ' ');
  row->text = text.c_str();
  return row;
}

std::unique_ptr<KzMessageItem> MakeToolMessageRow(const ToolMessage& record) {
  IdeMsgText message;
  message.warning = record.isWarning != 0;
  message.text = Field(record.text, sizeof record.text);
  if (!record.textOnly) {
    message.hasPosition = true;
    MessagePosition& position = message.position;
    // The record's fixed fields become strings here; the path's last byte is left out, as it is
    // reserved for the NUL.
    position.path = Field(record.path, sizeof record.path - 1);
    position.line = record.line;
    position.offset = record.offset;
    position.length = record.length;
    position.token = Field(record.token, sizeof record.token);
    position.tokenLength = record.tokenLength;
    position.tokenOffset = record.tokenOffset;
    position.markLength = record.spare1;
    position.markColumn = record.spare2;
    position.warning = message.warning;
  }
  return MakeErrorRow(message);
}

std::unique_ptr<KzMessageItem> MakeInfoRow(InfoStruct& record, bool definition) {
  auto row = std::make_unique<KzInfoMessage>();
  std::string name(Field(record.name, sizeof record.name));
  std::string info(Field(record.text, sizeof record.text));
  // The row builder takes ownership of the ref: the record's pointer is cleared so that it can't
  // be freed twice, the row gets a copy, and the original is freed on return.
  std::unique_ptr<entry_ref> ref(record.ref);
  record.ref = nullptr;
  std::string text;
  if (definition) {
    if (ref) row->file = *ref;
    row->hasFile = ref != nullptr;
    row->lineNumber = record.line;
    text = "Multiple Definitions in " + info + "\n   " + name + " line " +
           std::to_string(record.line + 1) + "\n   ";
    // With names that hold no line breaks, Draw stops after these two lines and leaves out the
    // spaces that follow the last newline.
    row->lineCount = 2;
    row->hasPosition = true;
    row->token = record.token;
  } else if (record.textOnly || !ref) {
    text = info;
    row->lineCount = CountTextLines(text.c_str());
    row->lineNumber = -1;
  } else {
    row->file = *ref;
    // A ref without a device stands for text that is not in a file; its name then serves Open as a
    // window title.
    row->hasFile = ref->device != QO_NO_DEVICE;
    if (!row->hasFile) row->fileName = name.c_str();
    row->lineNumber = record.line;
    text = name + " line " + std::to_string(record.line + 1) + "\n   " + info;
    // The heading adds one line: an info text of "a\nb" makes a row of 3.
    row->lineCount = CountTextLines(info.c_str()) + 1;
    row->hasPosition = true;
    row->token = record.token;
  }
  // The token was copied from the record as it came, so its length is brought into 0 to 32 here,
  // for all branches.
  row->token.prefixLength = std::clamp(row->token.prefixLength, 0, kMostPrefixLength);
  ReplaceAll(text, '\t', ' ');
  row->text = text.c_str();
  return row;
}

bool KzMessageItem::IsOfKind(int32_t kind) const {
  switch (kind) {
    case kMessageKindAll: return true;
    case kMessageKindErrorsAndWarnings: return Kind() != kMessageKindInfo;
    default: return Kind() == kind;
  }
}

void KzMessageItem::DrawIcon(const QoBitmap* icon, QoRect frame, QoView* view) {
  // The view is shared by the rows, so its mode is put back afterwards. QO_OP_OVER keeps the
  // background where the icon is transparent.
  drawing_mode mode = view->DrawingMode();
  view->SetDrawingMode(QO_OP_OVER);
  view->DrawBitmap(icon, QoPoint(2, frame.top + 2));
  view->SetDrawingMode(mode);
}

void KzMessageItem::Draw(QoRect frame, QoView* view) {
  // The cast is unchecked, so rows can be drawn only in a KzListView.
  const font_height& height = static_cast<KzListView*>(view)->FontHeight();
  float line = height.ascent + height.descent + height.leading;
  const char* at = text.data;
  // Ends at whichever comes first, lineCount or the end of the text.
  for (int32_t i = 0; i < lineCount && at; ++i) {
    const char* end = at;
    while (*end && *end != '\n' && *end != '\r') ++end;
    std::string_view shown(at, size_t(end - at));
    // With ascent 10, descent 3 and leading 1 a line is 14 high, so the second baseline lies 25
    // below the frame's top.
    float baseline = frame.top + height.ascent + height.leading + float(i) * line;
    view->DrawString(shown, QoPoint(kTextLeft, baseline));
    if (hasExcerpt && i == excerptLine && token.selectionLength > 0) {
      // Column and length are cut to the line, which keeps substr in range and the underline on
      // this line: column 17 and a selection of 10 in a line of 20 bytes underline 3.
      size_t column = std::min(size_t(std::max(excerptColumn, 0)), shown.size());
      size_t length = std::min(size_t(token.selectionLength), shown.size() - column);
      if (length > 0) {
        float x1 = kTextLeft + view->StringWidth(shown.substr(0, column));
        float x2 = x1 + view->StringWidth(shown.substr(column, length)) - 1;
        view->StrokeLine(QoPoint(x1, baseline + 1), QoPoint(x2, baseline + 1));
      }
    }
    at = *end ? end + 1 : nullptr;
  }
}

void KzErrorMessage::Draw(QoRect frame, QoView* view) {
  DrawIcon(MessageIcon(kMessageKindErrors), frame, view);
  KzMessageItem::Draw(frame, view);
}

void KzWarningMessage::Draw(QoRect frame, QoView* view) {
  DrawIcon(MessageIcon(kMessageKindWarnings), frame, view);
  KzMessageItem::Draw(frame, view);
}

void KzInfoMessage::Draw(QoRect frame, QoView* view) {
  DrawIcon(MessageIcon(kMessageKindInfo), frame, view);
  KzMessageItem::Draw(frame, view);
}

void KzMessageItem::Open() {
  // Without a file, the first window whose title equals the file name gets the token. If there is
  // none, nothing happens.
  if (!hasFile) {
    for (int32_t i = 0; qo_app && i < qo_app->CountWindows(); ++i) {
      QoWindow* window = qo_app->WindowAt(i);
      if (window->Title() != fileName.data) continue;
      QoMessage goTo(kGoToLine);
      goTo.AddData("Token", kPositionTokenType, &token, sizeof token);
      QoMessenger(window).SendMessage(&goTo);
      return;
    }
    return;
  }
  // Neither a place nor a line is known, so there is nowhere to go.
  if (!hasPosition && lineNumber < 0) return;
  QoMessage open(kOpenFile);
  open.AddRef("refs", &file);
  // A place without an offset in the file (an empty token at -1) is found by its line alone.
  if (hasPosition && token.selectionStart >= 0) {
    open.AddData("Token", kPositionTokenType, &token, sizeof token);
  } else {
    open.AddInt32("LineNumber", lineNumber);
  }
  QoApplication::Messenger().SendMessage(&open);
}

namespace {

// Draws an icon into 16 by 16 colour-map indexes: a disc, or a triangle, with a mark inside.
QoBitmap* MakeIcon(int32_t kind) {
  uint8_t pixels[16][16];
  std::memset(pixels, QO_TRANSPARENT_8_BIT, sizeof pixels);
  rgb_color fill = kind == kMessageKindErrors     ? rgb_color{214, 38, 38, 255}
                   : kind == kMessageKindWarnings ? rgb_color{240, 190, 20, 255}
                                                  : rgb_color{40, 100, 210, 255};
  uint8_t body = index_for_color(fill);
  uint8_t edge = index_for_color({60, 60, 60, 255});
  uint8_t mark = index_for_color(kind == kMessageKindWarnings ? rgb_color{0, 0, 0, 255}
                                                              : rgb_color{255, 255, 255, 255});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The centre lies between pixels 7 and 8, so shapes come out symmetric and the marks are two
      // pixels wide.
      float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
      bool inside, border;
      if (kind == kMessageKindWarnings) {
        // Half the width is 1 at row 1, which covers 2 pixels, and 7.5 at row 14, which covers all
        // 16.
        float half = float(y) / 2.0f + 0.5f;  // the triangle widens downwards
        inside = y >= 1 && y <= 14 && std::fabs(dx) <= half;
        border = inside && (y == 14 || std::fabs(dx) > half - 1.2f);
      } else {
        float r = std::sqrt(dx * dx + dy * dy);
        inside = r <= 7.5f;
        border = inside && r > 6.6f;
      }
      // Pixels outside the shape keep the transparent index set above.
      if (inside) pixels[y][x] = border ? edge : body;
    }
  }
  auto dot = [&](int x, int y) { pixels[y][x] = mark; };
  if (kind == kMessageKindErrors) {
    for (int i = 4; i <= 11; ++i) {
      dot(i, i), dot(i, 15 - i);
      // Thickens both strokes by one pixel to the right; the last step is left out so that the
      // cross stays within columns 4 to 11.
      if (i < 11) dot(i + 1, i), dot(i + 1, 15 - i);
    }
  } else if (kind == kMessageKindWarnings) {
    for (int y = 5; y <= 10; ++y) dot(7, y), dot(8, y);
    dot(7, 12), dot(8, 12);
  } else {
    dot(7, 3), dot(8, 3), dot(7, 4), dot(8, 4);
    for (int y = 6; y <= 12; ++y) dot(7, y), dot(8, y);
    dot(6, 6), dot(6, 12), dot(9, 12);
  }
  return MakeBitmap(&pixels[0][0], 16, 16);
}

}  // namespace

const QoBitmap* MessageIcon(int32_t kind) {
  // Built once, on the first call, and shared by the rows from then on. The order must match the
  // indexes in the switch below, where any other kind gets the info icon.
  static const QoBitmap* const icons[] = {
      MakeIcon(kMessageKindErrors), MakeIcon(kMessageKindWarnings), MakeIcon(kMessageKindInfo)};
  switch (kind) {
    case kMessageKindErrors: return icons[0];
    case kMessageKindWarnings: return icons[1];
    default: return icons[2];
  }
}

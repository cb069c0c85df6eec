// Qt's font objects belong to the thread that made them, so each thread keeps its own.
#include "platform/display/Typeface.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QThreadStorage>
#include <algorithm>
#include <map>
#include <numbers>
#include <unordered_map>

#include "platform/display/QtSupport.h"
#include "platform/display/Utf8.h"

namespace {

constexpr size_t kLongestName = 63;
constexpr float kUpright = 90;

struct Glyph {
  quint32 index = 0;  // 0: the font lacks it, and Qt borrows it from another
  float advance = 0;
};

QString Spell(char32_t character) { return QString::fromUcs4(&character, 1); }

// Pairs a QFont with the QRawFont made from it. The raw font gives glyph indexes and advances, and
// the QFont stands in for characters that the raw one lacks.
class LoadedFace {
 public:
  explicit LoadedFace(const Typeface& face) {
    // Both at() calls throw std::out_of_range for an index outside the lists, so a Typeface has to
    // hold indexes from Typeface_Families().
    const FontFamily& family = Typeface_Families().at(face.family);
    // The 12 is only a placeholder that the pixel size replaces. Qt rejects a pixel size of 0 or
    // less, hence the minimum of 1.
    font_ = QFontDatabase::font(ToQt(family.name), ToQt(family.styles.at(face.style)), 12);
    font_.setPixelSize(std::max(1L, std::lround(face.size)));
    font_.setHintingPreference(QFont::PreferVerticalHinting);
    font_.setStyleStrategy(QFont::NoSubpixelAntialias);
    raw_ = QRawFont::fromFont(font_);
    isFixed_ = family.isFixed;
  }

  const QFont& Font() const { return font_; }
  const QRawFont& Raw() const { return raw_; }

  // Measures a character on its first use and then answers from the cache. Control characters get
  // the glyph and the advance of a space, so a tab moves the pen by one space.
  Glyph GlyphOf(char32_t character) {
    auto [entry, isNew] = glyphs_.try_emplace(character);
    if (isNew) entry->second = Measure(character < ' ' ? ' ' : character);
    return entry->second;
  }

 private:
  Glyph Measure(char32_t character) const {
    const QString text = Spell(character);
    const quint32 index = raw_.glyphIndexesForString(text).value(0);
    // Design metrics are unhinted, so an advance may be a fraction. In a fixed font 7.22 becomes
    // 7, and 80 columns take exactly 560 pixels.
    const float advance =
        index ? raw_.advancesForGlyphIndexes({index}, QRawFont::UseDesignMetrics).first().x()
              : QFontMetricsF(font_).horizontalAdvance(text);
    // Columns of code stay on whole pixels.
    return {index, isFixed_ ? std::round(advance) : advance};
  }

  QFont font_;
  QRawFont raw_;
  bool isFixed_ = false;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// The reference is good for the calling thread only, and stays valid as more faces load because
// map nodes don't move. The storage is never deleted, so no static destructor can pull it from
// under a running thread. Shear is dropped from the key, as leaning changes no measurement and
// happens at drawing.
LoadedFace& Load(Typeface face) {
  static auto& faces = *new QThreadStorage<std::map<Typeface, LoadedFace>>;
  QtThread_NoteUse();
  face.shear = kUpright;
  return faces.localData().try_emplace(face, face).first->second;
}

FontFamily DescribeFamily(const QString& name) {
  QStringList styles = QFontDatabase::styles(name);
  // Sorts uncondensed before condensed, then by distance from normal weight, then upright before
  // italic, then by name: Regular, Italic, Light (100 away), Bold (300 away).
  auto rank = [&](const QString& style) {
    return std::tuple(style.contains("Condensed"),
                      std::abs(QFontDatabase::weight(name, style) - QFont::Normal),
                      QFontDatabase::italic(name, style), style);
  };
  std::ranges::sort(styles, {}, rank);

  FontFamily family{name.toStdString(), {}, QFontDatabase::isFixedPitch(name)};
  for (const QString& style : styles) {
    if (size_t(style.toUtf8().size()) <= kLongestName) family.styles.push_back(style.toStdString());
  }
  return family;
}

std::vector<FontFamily> ListFamilies() {
  // Starts Qt if need be and returns once the application object exists, which the font database
  // needs.
  Display_Get();
  QtThread_NoteUse();
  std::vector<FontFamily> families;
  for (const QString& name : QFontDatabase::families()) {
    FontFamily family = DescribeFamily(name);
    // A family without styles is dropped, so style 0 exists in each one that is listed.
    if (family.name.size() <= kLongestName && !family.styles.empty()) families.push_back(family);
  }
  if (families.empty()) families.push_back({"Sans Serif", {"Regular"}});
  std::ranges::sort(families, {}, &FontFamily::name);
  return families;
}

}  // namespace

// Built once, at the first call, and never changed or freed, so indexes and references into it
// hold until the process ends.
const std::vector<FontFamily>& Typeface_Families() {
  static const auto& families = *new std::vector(ListFamilies());
  return families;
}

uint16_t Typeface_SystemFamily(bool fixed) {
  const auto& families = Typeface_Families();
  // Windows are laid out in pixels, for the widths of the first choice.
  for (const char* name :
       {fixed ? "DejaVu Sans Mono" : "DejaVu Sans", fixed ? "Monospace" : "Sans Serif"}) {
    auto found = std::ranges::find(families, name, &FontFamily::name);
    if (found != families.end()) return found - families.begin();
  }
  return 0;
}

float Typeface_Ascent(const Typeface& face) { return std::round(Load(face).Raw().ascent()); }
float Typeface_Descent(const Typeface& face) { return std::round(Load(face).Raw().descent()); }

float Typeface_Width(const Typeface& face, std::string_view text) {
  LoadedFace& loaded = Load(face);
  float width = 0;
  while (!text.empty()) width += loaded.GlyphOf(Utf8_Take(text)).advance;
  return width;
}

// Glyphs of the face are gathered into one run, while borrowed ones are drawn at once. Both
// advance the pen as Typeface_Width does, so drawn and measured text agree.
void QtFonts_Draw(QPainter& painter, const Typeface& face, QPointF start, std::string_view text) {
  LoadedFace& loaded = Load(face);
  if (face.shear != kUpright) {
    // Moving the origin to the start makes the text lean about its own baseline. At 110 degrees
    // the factor is -tan 20, about -0.36, so a point 10 pixels up shifts 3.6 to the right. The
    // painter keeps this transform on return.
    painter.translate(start);
    painter.shear(-std::tan((face.shear - kUpright) * std::numbers::pi / 180), 0);
    start = {};
  }

  QList<quint32> indexes;
  QList<QPointF> positions;
  for (QPointF pen; !text.empty();) {
    const char32_t character = Utf8_Take(text);
    const Glyph glyph = loaded.GlyphOf(character);
    if (glyph.index) {
      indexes.append(glyph.index);
      positions.append(pen);
    } else {
      painter.setFont(loaded.Font());
      painter.drawText(start + pen, Spell(character));
    }
    pen.rx() += glyph.advance;
  }
  if (indexes.isEmpty()) return;

  QGlyphRun run;
  run.setRawFont(loaded.Raw());
  run.setGlyphIndexes(indexes);
  run.setPositions(positions);
  painter.drawGlyphRun(start, run);
}

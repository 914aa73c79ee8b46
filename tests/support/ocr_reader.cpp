#include "support/ocr_reader.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace ivcurve {

namespace {

// Texts of 12 pixels, enlarged to what the engine reads best (30 and more).
constexpr int OcrScale = 6;
constexpr int OcrPaddingPx = 8;  // the engine misses glyphs that touch the page's edge
// The engine takes a point close to a digit for a speck; the glyphs are read
// with this room between them, each as drawn.
constexpr int GlyphGapPx = 3;

// The columns of each glyph of a text, first and last: runs of columns with
// some pixel unlike the background.
std::vector<std::pair<int, int>> GlyphColumns(const QImage& text, const QColor& background) {
  std::vector<std::pair<int, int>> glyphs;
  bool inGlyph = false;
  for (int x = 0; x < text.width(); ++x) {
    bool ink = false;
    for (int y = 0; y < text.height() && !ink; ++y) ink = text.pixelColor(x, y) != background;
    if (ink && !inGlyph) glyphs.emplace_back(x, x);
    if (ink) glyphs.back().second = x;
    inGlyph = ink;
  }
  return glyphs;
}

}  // namespace

bool OcrEngineFound() {
  return !QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty();
}

// The boxes cut from the picture, one under another with a line's room
// between them, their glyphs spread apart, enlarged, in black on white, as
// one page; the lines the engine reads from it. One run of the engine per
// page: it takes a second to start.
std::vector<std::string> ReadTexts(const QImage& picture, const std::vector<QRect>& boxes,
                                   const QColor& background) {
  QTemporaryDir scratch;
  EXPECT_TRUE(scratch.isValid());
  int width = 0;
  int height = 0;
  for (const QRect& box : boxes) {
    width = std::max(width, box.width() * 2);  // room for the gaps
    height += 2 * box.height();
  }
  QImage page(width + 2 * OcrPaddingPx, height + 2 * OcrPaddingPx, QImage::Format_RGB32);
  page.fill(background);
  QPainter painter(&page);
  int top = OcrPaddingPx;
  for (const QRect& box : boxes) {
    const QImage text = picture.copy(box);
    int left = OcrPaddingPx;
    for (const auto& [first, last] : GlyphColumns(text, background)) {
      painter.drawImage(QPoint(left, top), text.copy(first, 0, last - first + 1, text.height()));
      left += last - first + 1 + GlyphGapPx;
    }
    top += 2 * box.height();
  }
  painter.end();
  const QString path = QDir(scratch.path()).filePath(QStringLiteral("labels.png"));
  // Black text on white, as printed pages are, which the engine reads best.
  QImage ink = page.convertToFormat(QImage::Format_Grayscale8);
  const int threshold = qGray(background.rgb()) / 2;
  for (int y = 0; y < ink.height(); ++y) {
    uchar* row = ink.scanLine(y);
    for (int x = 0; x < ink.width(); ++x) row[x] = row[x] < threshold ? 0 : 255;
  }
  EXPECT_TRUE(ink.scaled(ink.size() * OcrScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .save(path));
  QProcess tesseract;
  tesseract.start(QStringLiteral("tesseract"),
                  {path, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6"),
                   QStringLiteral("-c"), QStringLiteral("tessedit_char_whitelist=0123456789.,-E")});
  EXPECT_TRUE(tesseract.waitForFinished(60000));
  std::vector<std::string> lines;
  for (const QString& line : QString::fromUtf8(tesseract.readAllStandardOutput()).split(u'\n')) {
    const QString read = line.simplified().remove(u' ');
    if (!read.isEmpty()) lines.push_back(read.toStdString());
  }
  return lines;
}

}  // namespace ivcurve

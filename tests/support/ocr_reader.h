#pragma once

// Reads texts back from a picture with the OCR engine tesseract, as a test of
// what a reader sees: each box of the picture holds one line of text in
// digits, ".", ",", "-" and "E", unsmoothed, on a plain background.

#include <QColor>
#include <QImage>
#include <QRect>
#include <string>
#include <vector>

namespace ivcurve {

// Whether tesseract can be started.
bool OcrEngineFound();

// The text read from each box, in order; a line the engine reads nothing
// from is left out.
std::vector<std::string> ReadTexts(const QImage& picture, const std::vector<QRect>& boxes,
                                   const QColor& background);

}  // namespace ivcurve

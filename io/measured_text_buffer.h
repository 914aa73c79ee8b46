#pragma once

// The bytes of a measured curve file as its reader takes them: every line end
// (LF, CRLF or a lone CR, as old spreadsheets write it) turned into LF, and a
// line or a file that cannot be a curve's refused as soon as it passes its
// limit, so that reading a device or an endless stream ends with a message.

#include <cstddef>
#include <streambuf>

namespace ivcurve {

// A header or row longer than this is no curve's: a thousand columns of long
// numbers fit.
constexpr std::size_t MaxMeasuredLineBytes = 64 * 1024;
// A file of more lines than this holds more points than a curve may have
// (MaxMeasuredPoints), with room for comments and blank lines.
constexpr long long MaxMeasuredLines = 25'000'000;

class MeasuredTextBuffer : public std::streambuf {
 public:
  explicit MeasuredTextBuffer(std::streambuf& source) : source_(source) {}

 protected:
  // Raises EMeasuredCurveError for a line longer than MaxMeasuredLineBytes or
  // a file of more than MaxMeasuredLines lines, naming the line.
  int_type underflow() override;

 private:
  static constexpr std::size_t BufferBytes = 16 * 1024;
  std::streambuf& source_;
  char buffer_[BufferBytes];
  bool afterCarriageReturn_ = false;
  std::size_t lineBytes_ = 0;
  long long line_ = 1;
};

}  // namespace ivcurve

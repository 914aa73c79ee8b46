/*
 * Refills its buffer from the source block by block, turning line ends and counting lines and
 * their bytes as it copies. The counters and the carriage return flag outlast each call, so a line
 * or a CRLF pair may straddle two blocks. A limit passed throws before the block is handed on.
 */
#include "io/measured_text_buffer.h"

#include <string>

#include "io/measured_curve_error.h"

namespace ivcurve {

MeasuredTextBuffer::int_type MeasuredTextBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  char raw[BufferBytes];
  std::size_t size = 0;
  // A block holding just the LF of a split CRLF yields no output, so another must be read before
  // returning.
  while (size == 0) {
    const std::streamsize got = source_.sgetn(raw, BufferBytes);
    if (got <= 0) return traits_type::eof();
    for (std::streamsize i = 0; i < got; ++i) {
      const char c = raw[i];
      const bool lfAfterCr = c == '\n' && afterCarriageReturn_;
      afterCarriageReturn_ = c == '\r';
      if (lfAfterCr) continue;
      if (c == '\n' || c == '\r') {
        buffer_[size++] = '\n';
        lineBytes_ = 0;
        if (++line_ > MaxMeasuredLines) {
          throw EMeasuredCurveError("line " + std::to_string(line_) + ": the file has more than " +
                                    std::to_string(MaxMeasuredLines) + " lines, more than a measured curve holds");
        }
        continue;
      }
      if (++lineBytes_ > MaxMeasuredLineBytes) {
        throw EMeasuredCurveError("line " + std::to_string(line_) + " is longer than " +
                                  std::to_string(MaxMeasuredLineBytes) +
                                  " bytes: no header or row of a measured curve is that long");
      }
      buffer_[size++] = c;
    }
  }
  setg(buffer_, buffer_, buffer_ + size);
  return traits_type::to_int_type(*gptr());
}

}  // namespace ivcurve

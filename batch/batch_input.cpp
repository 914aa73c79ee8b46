#include "batch/batch_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ivcurve {

namespace {

constexpr std::string_view StandardInputName = "-";

std::string QuotedName(const std::string& input) {
  return input == StandardInputName ? "standard input" : "'" + input + "'";
}

}  // namespace

DescriptorInputBuffer::DescriptorInputBuffer(int descriptor, std::string sourceName, bool owned)
    : descriptor_(descriptor), sourceName_(std::move(sourceName)), owned_(owned) {}

DescriptorInputBuffer::~DescriptorInputBuffer() {
  if (owned_) close(descriptor_);
}

DescriptorInputBuffer::int_type DescriptorInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    const ssize_t got = read(descriptor_, buffer_, BufferBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw BatchFileError("cannot read " + sourceName_ + ": " + std::strerror(errno));
    if (got == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
  }
}

std::string BatchSourceName(const std::string& input) {
  return input == StandardInputName ? "standard input" : input;
}

BatchInput::BatchInput(const std::string& input, std::istream& standardInput)
    : buffer_(standardInput.rdbuf()) {
  if (input == StandardInputName) return;
  const int descriptor = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw BatchFileError("cannot read " + QuotedName(input) + ": " + std::strerror(errno));
  buffer_ = &file_.emplace(descriptor, QuotedName(input), true);
}

}  // namespace ivcurve

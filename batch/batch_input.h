#pragma once

// Where a batch's parameter sets come from: a file, or standard input for "-",
// read in pieces so that a file of any length takes constant memory.

#include <istream>
#include <optional>
#include <streambuf>
#include <string>

#include "core/errors.h"

namespace ivcurve {

// A batch input that cannot be read or whose header is malformed; the message
// names the input and, where there is one, the line.
class BatchFileError : public Exception {
 public:
  using Exception::Exception;
};

// The bytes of an open file descriptor. A failed read raises BatchFileError
// with the system's reason ("cannot read 'sets.csv': Is a directory") instead
// of passing for the end of the input.
class DescriptorInputBuffer : public std::streambuf {
 public:
  // Takes the descriptor over when owned; sourceName is how messages name it.
  DescriptorInputBuffer(int descriptor, std::string sourceName, bool owned);
  ~DescriptorInputBuffer() override;
  DescriptorInputBuffer(const DescriptorInputBuffer&) = delete;
  DescriptorInputBuffer& operator=(const DescriptorInputBuffer&) = delete;

 protected:
  int_type underflow() override;

 private:
  static constexpr std::size_t BufferBytes = 64 * 1024;
  int descriptor_;
  std::string sourceName_;
  bool owned_;
  char buffer_[BufferBytes];
};

// The name under which messages refer to a batch input ("-" is standard input).
std::string BatchSourceName(const std::string& input);

// The input that --batch names: the file, or standardInput's buffer for "-".
// Raises BatchFileError when the file cannot be opened.
class BatchInput {
 public:
  BatchInput(const std::string& input, std::istream& standardInput);
  std::streambuf& Buffer() { return *buffer_; }

 private:
  std::optional<DescriptorInputBuffer> file_;
  std::streambuf* buffer_;
};

}  // namespace ivcurve

/*
 * Opens the path once and puts its questions to the open descriptor, not to the name, so the file
 * that was checked is the file that is read. A descriptor that passes goes to a stream buffer,
 * which owns it from then on and refills itself block by block.
 */
#include "window/measured_file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "window/chart_menu.h"

namespace ivcurve {
namespace {

// Qt's words for a folder, which the window has always shown.
constexpr char FolderReason[] = "file to open is a directory";
constexpr char SpecialFileReason[] = "not a regular file (a device, a FIFO or a socket), which may never end";

class FileBytes : public std::streambuf {
 public:
  FileBytes(std::string path, int descriptor) : path_(std::move(path)) {
    if (!file_.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      // A failed open leaves the descriptor with the caller, and no destructor runs once a
      // constructor throws, so it is closed here.
      close(descriptor);
      throw EFileReadError(path_, file_.errorString().toStdString());
    }
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const qint64 got = file_.read(buffer_, BufferBytes);
    if (got < 0) throw EFileReadError(path_, file_.errorString().toStdString());
    if (got == 0) return traits_type::eof();
    // The whole block becomes the readable area: 100000 bytes arrive as 65536, then 34464, then a
    // read of 0 ends the stream.
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
  }

 private:
  static constexpr qint64 BufferBytes = 64 * 1024;
  std::string path_;
  QFile file_;
  char buffer_[BufferBytes];
};

}  // namespace

std::unique_ptr<std::streambuf> OpenMeasuredFile(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) throw EFileReadError(path, std::strerror(errno));
  struct stat status {};
  const char* refused = nullptr;
  if (fstat(descriptor, &status) != 0) {
    refused = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    refused = FolderReason;
  } else if (!S_ISREG(status.st_mode)) {
    refused = SpecialFileReason;
  } else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    // O_NONBLOCK served only the open; a file that cannot shed it is refused.
    refused = std::strerror(errno);
  }
  if (refused != nullptr) {
    close(descriptor);
    throw EFileReadError(path, refused);
  }
  return std::make_unique<FileBytes>(path, descriptor);
}

}  // namespace ivcurve

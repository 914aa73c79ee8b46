#include "io/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ivcurve {

namespace {

// Read and write for everyone, less the umask: what a program creating the
// file directly would give it.
constexpr mode_t NewFileMode = 0666;
// Temporary names taken by other writers before a free one is found.
constexpr int MaxNameAttempts = 100;

std::atomic<unsigned> temporaryCounter{0};

// A name beside path that no other writer in this or another process picks.
std::string TemporaryNameFor(const std::string& path) {
  return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++);
}

// The temporary file, open for writing, removed unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : target_(target) {
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
      name_ = TemporaryNameFor(target);
      descriptor_ = open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
      if (descriptor_ < 0 && (errno != EEXIST || attempt + 1 == MaxNameAttempts)) Fail();
    }
  }
  ~TemporaryFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!renamed_) unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view content) {
    while (!content.empty()) {
      const ssize_t written = write(descriptor_, content.data(), content.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) Fail();
      content.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Flushes the content to the disk and closes the file, so that a rename
  // never publishes a file whose content is still on its way.
  void Finish() {
    if (fsync(descriptor_) != 0) Fail();
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0) Fail();
  }

  void RenameOverTarget() {
    if (std::rename(name_.c_str(), target_.c_str()) != 0) Fail();
    renamed_ = true;
  }

 private:
  [[noreturn]] void Fail() const { throw EFileWriteError(target_, std::strerror(errno)); }

  std::string target_;
  std::string name_;
  int descriptor_ = -1;
  bool renamed_ = false;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
  TemporaryFile file(path);
  file.Write(content);
  file.Finish();
  file.RenameOverTarget();
}

}  // namespace ivcurve

#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "io/temporary_cleanup.h"

namespace ivcurve {

namespace {

// Read and write for everyone, less the umask: what a program creating the
// file directly would give it.
constexpr mode_t NewFileMode = 0666;
// Only the owner, until the file gets the mode of the one it replaces.
constexpr mode_t PrivateMode = 0600;
// The permission bits kept from a replaced file, set-id and sticky bits included.
constexpr mode_t PermissionBits = 07777;
// Temporary names taken by other writers before a free one is found.
constexpr int MaxNameAttempts = 100;
// Links followed from the path before giving up, as the system does (ELOOP).
constexpr int MaxSymlinkHops = 40;
// The buffer for one link's target.
constexpr std::size_t MaxLinkTargetBytes = 4096;

std::atomic<unsigned> temporaryCounter{0};

[[noreturn]] void Fail(const std::string& path, int error) { throw EFileWriteError(path, std::strerror(error)); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that path leads to through any chain of symbolic links; the last
// one may point at nothing yet, which the write then creates.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < MaxSymlinkHops; ++hop) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    char target[MaxLinkTargetBytes];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length < 0) Fail(path, errno);
    if (static_cast<std::size_t>(length) == sizeof target) Fail(path, ENAMETOOLONG);
    const std::string next(target, static_cast<std::size_t>(length));
    current = next.front() == '/' ? next : FolderOf(current) + next;
  }
  Fail(path, ELOOP);
}

// A short name in the target's folder, so that a target name of the system's
// longest length still leaves room, and that no other writer in this or
// another process picks.
std::string TemporaryNameFor(const std::string& target) {
  return FolderOf(target) + ".ivcurve-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++) +
         ".tmp";
}

void WriteAll(int descriptor, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    const ssize_t written = write(descriptor, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail(path, errno);
    content.remove_prefix(static_cast<std::size_t>(written));
  }
}

// A device, a FIFO or the like: opened and written as it stands. A FIFO is
// opened without waiting, so that one with no reader is refused at once
// instead of holding the writer (the window) for good; the writes then wait
// for the reader as any writer's do.
void WriteDirectly(const std::string& target, bool fifo, std::string_view content, const std::string& path) {
  const int descriptor = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (fifo ? O_NONBLOCK : 0));
  if (descriptor < 0 && fifo && errno == ENXIO) {
    throw EFileWriteError(path, "the FIFO has no reader; start the program that reads it first");
  }
  if (descriptor < 0) Fail(path, errno);
  if (fifo && fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(descriptor);
    Fail(path, error);
  }
  try {
    WriteAll(descriptor, content, path);
  } catch (...) {
    close(descriptor);
    throw;
  }
  if (close(descriptor) != 0) Fail(path, errno);
}

// The temporary file, open for writing, removed unless it was renamed.
class TemporaryFile {
 public:
  // replaced is the status of the file it will replace, if there is one.
  TemporaryFile(const std::string& target, const std::string& path, const std::optional<struct stat>& replaced)
      : target_(target), path_(path) {
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
      name_ = TemporaryNameFor(target);
      descriptor_ = open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaced ? PrivateMode : NewFileMode);
      if (descriptor_ < 0 && (errno != EEXIST || attempt + 1 == MaxNameAttempts)) Fail(path_, errno);
    }
    registration_.emplace(name_);
    if (!replaced) return;
    try {
      KeepOwnerAndMode(*replaced);
    } catch (...) {  // the destructor does not run for a constructor that throws
      close(descriptor_);
      unlink(name_.c_str());
      throw;
    }
  }
  ~TemporaryFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!renamed_) unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(std::string_view content) { WriteAll(descriptor_, content, path_); }

  // Flushes the content to the disk and closes the file, so that a rename
  // never publishes a file whose content is still on its way.
  void Finish() {
    if (fsync(descriptor_) != 0) Fail(path_, errno);
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0) Fail(path_, errno);
  }

  void RenameOverTarget() {
    if (std::rename(name_.c_str(), target_.c_str()) != 0) Fail(path_, errno);
    renamed_ = true;
  }

 private:
  // The owner first, as changing it may clear set-id bits that the mode then
  // restores. Only a privileged writer may give a file away: for others the
  // file is theirs, as any file they save is.
  void KeepOwnerAndMode(const struct stat& replaced) {
    if (fchown(descriptor_, replaced.st_uid, replaced.st_gid) != 0 && errno != EPERM) Fail(path_, errno);
    if (fchmod(descriptor_, replaced.st_mode & PermissionBits) != 0) Fail(path_, errno);
  }

  std::string target_;
  std::string path_;  // as the caller named it, for messages
  std::string name_;
  int descriptor_ = -1;
  bool renamed_ = false;
  std::optional<RegisteredTemporary> registration_;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
  const std::string target = FollowLinks(path);
  std::optional<struct stat> replaced;
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      WriteDirectly(target, S_ISFIFO(status.st_mode), content, path);
      return;
    }
    replaced = status;
  }
  TemporaryFile file(target, path, replaced);
  file.Write(content);
  file.Finish();
  file.RenameOverTarget();
}

}  // namespace ivcurve

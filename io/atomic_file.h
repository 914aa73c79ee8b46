#pragma once

// Writing a file so that it is either wholly there or not touched: the
// content goes to a temporary file in the same folder, which then replaces
// the file in one rename. What stands at the path decides how:
// - nothing: a new file with the usual permissions (0666 less the umask);
// - a regular file: replaced, keeping its permissions, and its owner and
//   group where the system allows it; a hard link to the old file keeps the
//   old content, as after any replacement;
// - a symbolic link: the same, for the file it leads to (through a chain of
//   links), so the link stays a link;
// - a device, a FIFO or another file that is not regular (/dev/null, a pipe):
//   written directly, as a shell's ">" would, never replaced; a FIFO that no
//   program reads is refused rather than waited for.

#include <string>
#include <string_view>

#include "core/errors.h"

namespace ivcurve {

// A file that could not be written; the message names the file and the
// system's reason:
//   "'/tmp/a/b.csv' に書き込めません: No such file or directory"
class EFileWriteError : public Exception {
 public:
  EFileWriteError(std::string path, std::string reason) : Exception(ErrorKind::FileNotWritten) {
    Data().File = std::move(path);
    Data().Reason = std::move(reason);
  }
};

// Writes content to path as above: a regular file through a temporary file
// beside it, flushed to the disk, then renamed over it. The temporary name is
// short, so that any name the system allows can be written. On any failure
// the temporary file is removed, whatever stood at path stays as it was, and
// EFileWriteError is raised; a fatal signal removes it too (see
// io/temporary_cleanup.h).
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace ivcurve

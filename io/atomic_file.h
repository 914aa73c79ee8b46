#pragma once

// Writing a file so that it is either wholly there or not touched: the
// content goes to a temporary file in the same folder, which then replaces
// the file in one rename.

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

// Writes content to path: into a new temporary file beside it, flushed to the
// disk, then renamed over path. On any failure the temporary file is removed,
// whatever stood at path stays as it was, and EFileWriteError is raised. A
// new file gets the usual permissions (0666 less the umask).
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace ivcurve

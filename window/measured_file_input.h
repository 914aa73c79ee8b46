#pragma once

// The window's way into a measured curve file: opened without waiting (a FIFO
// with no writer would hold the window for good) and refused unless it is a
// regular file (a device such as /dev/zero, also behind a symlink, never ends),
// then read in pieces by the one reader of curve files, within its limits.

#include <memory>
#include <streambuf>
#include <string>

namespace ivcurve {

// The file's bytes. Raises EFileReadError (window/chart_menu.h) naming the
// path for a file that cannot be opened, that is a folder, a device, a FIFO or
// a socket, or whose reading fails.
std::unique_ptr<std::streambuf> OpenMeasuredFile(const std::string& path);

}  // namespace ivcurve

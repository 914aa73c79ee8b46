#include "cli/plot_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "io/plot_points.h"
#include "io/atomic_file.h"

extern char** environ;

namespace ivcurve::cli {

namespace {

constexpr const char* OwnExecutable = "/proc/self/exe";
constexpr std::string_view PlotHelperName = "ivcurve-plot";
// The helper's folder relative to the tool's, the same in the build tree as
// installed ("../libexec/ivcurve" from bin/): a program for the tool alone,
// kept off PATH.
constexpr std::string_view PlotHelperFolder = IVCURVE_PLOT_HELPER_FOLDER;
constexpr std::size_t ReadChunkBytes = 4096;

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int& Number() { return number_; }
  void Close() {
    if (number_ >= 0) close(number_);
    number_ = -1;
  }

 private:
  int number_ = -1;
};

// Both ends of a pipe, closed on exec, so that the helper holds only the ends
// it is given.
struct Pipe {
  Descriptor Read;
  Descriptor Write;
  bool Open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    Read.Number() = ends[0];
    Write.Number() = ends[1];
    return true;
  }
};

// A helper that ends before it has read every point must not kill the tool
// with SIGPIPE: the write fails instead and the helper's status tells why.
// Blocked for this thread only, and a signal raised meanwhile is taken back.
class BrokenPipeSignalBlocked {
 public:
  BrokenPipeSignalBlocked() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signal_, &outer_);
  }
  ~BrokenPipeSignalBlocked() {
    if (sigismember(&outer_, SIGPIPE)) return;
    const timespec noWait{0, 0};
    while (sigtimedwait(&signal_, nullptr, &noWait) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &outer_, nullptr);
  }
  BrokenPipeSignalBlocked(const BrokenPipeSignalBlocked&) = delete;
  BrokenPipeSignalBlocked& operator=(const BrokenPipeSignalBlocked&) = delete;

 private:
  sigset_t signal_;
  sigset_t outer_;
};

void WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return;  // the helper has gone; its status tells the rest
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string ReadAll(int descriptor) {
  std::string text;
  char chunk[ReadChunkBytes];
  for (;;) {
    const ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string WithoutLastLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Starts the helper with the points' pipe as its standard input and the
// message pipe as its standard error; returns the errno of a failed start.
int StartHelper(const std::string& helper, const std::vector<std::string>& arguments, Pipe& points,
                Pipe& messages, pid_t& child) {
  std::vector<char*> argv;
  std::vector<std::string> words = arguments;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, points.Read.Number(), STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messages.Write.Number(), STDERR_FILENO);
  const int failure = posix_spawn(&child, helper.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failure;
}

}  // namespace

std::string PlotHelperPath() {
  const std::filesystem::path helper = std::filesystem::path(PlotHelperFolder) / PlotHelperName;
  char path[PATH_MAX];
  const ssize_t length = readlink(OwnExecutable, path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof path) return helper.string();
  const std::filesystem::path own(std::string_view(path, static_cast<std::size_t>(length)));
  return (own.parent_path() / helper).lexically_normal().string();
}

namespace {

// Runs the helper with the arguments after its name and the points' bytes on
// its standard input; raises as WriteChartPngByHelper says.
void RunHelper(const std::vector<std::string>& arguments, const std::string& bytes, const std::string& file) {
  const std::string helper = PlotHelperPath();
  Pipe pointPipe;
  Pipe messagePipe;
  if (!pointPipe.Open() || !messagePipe.Open()) {
    throw EFileWriteError(file, helper + " cannot be started: " + std::strerror(errno));
  }
  std::vector<std::string> words = {helper};
  words.insert(words.end(), arguments.begin(), arguments.end());
  pid_t child = 0;
  const int failure = StartHelper(helper, words, pointPipe, messagePipe, child);
  if (failure != 0) throw EFileWriteError(file, helper + " cannot be started: " + std::strerror(failure));
  pointPipe.Read.Close();
  messagePipe.Write.Close();
  {
    const BrokenPipeSignalBlocked blocked;
    WriteAll(pointPipe.Write.Number(), bytes);
    pointPipe.Write.Close();
  }
  // The helper writes its message only once it has read every point, so
  // reading it after writing them cannot deadlock.
  const std::string message = WithoutLastLineEnd(ReadAll(messagePipe.Read.Number()));
  const int status = WaitFor(child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  if (WIFEXITED(status) && WEXITSTATUS(status) == PlotExitNotWritten && !message.empty()) throw Exception(message);  // rendered by the helper already
  const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status));
  throw EFileWriteError(file, helper + " failed (" + how + ")" + (message.empty() ? "" : ": " + message));
}

}  // namespace

void WriteChartPngByHelper(const std::vector<SweepSample>& points, const std::vector<SweepSample>& measured,
                           const std::string& file, int width, int height, const PlotView& view) {
  std::vector<std::string> arguments = {file, std::to_string(width), std::to_string(height),
                                        std::to_string(points.size())};
  for (std::string& argument : PlotViewArguments(view)) arguments.push_back(std::move(argument));
  RunHelper(arguments, EncodePlotPoints(points) + EncodePlotPoints(measured), file);
}

void WriteFitPictureByHelper(const FitPicture& picture, const std::string& file, int width, int height) {
  const std::string_view kind = picture.LogCurrent ? FitPictureLogKind : FitPictureKind;
  RunHelper({file, std::to_string(width), std::to_string(height), std::to_string(picture.Fitted.size()),
             std::string(kind)},
            EncodePlotPoints(picture.Fitted) + EncodePlotPoints(picture.Measured) +
                EncodePlotPoints(picture.Residuals),
            file);
}

}  // namespace ivcurve::cli

#pragma once

// Runs the built ivcurve-cli as a script would: arguments, standard input,
// and what it prints and its exit status.

#include <string>
#include <vector>

namespace ivcurve {

using Arguments = std::vector<std::string>;

struct Finished {
  int Status;  // the exit status, or -1 when the tool did not exit normally
  std::string Out;
  std::string Err;
};

// Runs the tool with input on standard input, standard output going to
// outPath (a scratch file when empty) and the locale variable LANG set to lang
// (LC_ALL and LC_MESSAGES unset).
Finished RunCli(const Arguments& arguments, const std::string& input = "",
                const std::string& outPath = "", const std::string& lang = "C");

// Runs any program the same way; a name without "/" is looked up on PATH.
Finished RunProgram(const std::string& program, const Arguments& arguments, const std::string& input = "",
                    const std::string& outPath = "", const std::string& lang = "C");

// Where the built ivcurve-cli stands.
std::string CliPath();

std::string ReadWhole(const std::string& path);

std::vector<std::string> Lines(const std::string& text);

Arguments With(Arguments arguments, const Arguments& more);

// A scratch file in the test's temporary folder, removed afterwards.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& content = "");
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace ivcurve

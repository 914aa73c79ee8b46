/*
 * Runs a program as a child process and gathers its exit status, output and error text for the
 * tests. RunCli is RunProgram with the built tool's path. RunProgram puts the input in a scratch
 * file, points the child's three standard streams at files, waits for it to end and then reads the
 * files back. With files instead of pipes, a child that prints a lot cannot block on a full pipe.
 */
#include "run_cli.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace ivcurve {

namespace {

constexpr const char* BuiltCliPath = IVCURVE_CLI_PATH;

}  // namespace

std::string CliPath() { return BuiltCliPath; }

// A file that cannot be opened reads as "", just like an empty one.
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

ScratchFile::ScratchFile(const std::string& content) {
  std::string pattern = ::testing::TempDir() + "ivcurve-cli-XXXXXX";
  // mkstemp creates the file and writes its real name over the X's in pattern.
  const int descriptor = mkstemp(pattern.data());
  EXPECT_GE(descriptor, 0) << std::strerror(errno);
  close(descriptor);
  path_ = pattern;
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // the path is used.
  std::ofstream(path_, std::ios::binary) << content;
}

ScratchFile::~ScratchFile() { unlink(path_.c_str()); }

Finished RunCli(const Arguments& arguments, const std::string& input, const std::string& outPath,
                const std::string& lang) {
  return RunProgram(BuiltCliPath, arguments, input, outPath, lang);
}

namespace {

// This process's environment with LANG set to lang and no other variable that
// chooses the language of messages.
std::vector<std::string> EnvironmentWithLang(const std::string& lang) {
  // LC_ALL and LC_MESSAGES take precedence over LANG and would override lang if passed on.
  std::vector<std::string> variables{"LANG=" + lang};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    const std::string_view name = text.substr(0, text.find('='));
    if (name != "LANG" && name != "LC_ALL" && name != "LC_MESSAGES") variables.emplace_back(text);
  }
  return variables;
}

}  // namespace

Finished RunProgram(const std::string& program, const Arguments& arguments, const std::string& input,
                    const std::string& outPath, const std::string& lang) {
  const ScratchFile in(input), out, err;
  // The file is opened without O_CREAT, so a given outPath must already exist; Finished.Out is
  // then empty.
  const std::string& outTarget = outPath.empty() ? out.Path() : outPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.Path().c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outTarget.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.Path().c_str(), O_WRONLY | O_TRUNC, 0);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, which must not grow or change from here until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = EnvironmentWithLang(lang);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  // Returns the error number itself instead of setting errno.
  const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << std::strerror(spawned);
  int wait = 0;
  waitpid(child, &wait, 0);
  return {WIFEXITED(wait) ? WEXITSTATUS(wait) : -1, ReadWhole(out.Path()), ReadWhole(err.Path())};
}

// A final newline adds no empty line: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

Arguments With(Arguments arguments, const Arguments& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

}  // namespace ivcurve

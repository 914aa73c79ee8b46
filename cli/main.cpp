#include <unistd.h>

#include <iostream>

#include "cli/tool.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return ivcurve::cli::RunTool(arguments,
                               {std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
}

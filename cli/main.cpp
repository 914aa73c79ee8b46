#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "cli/tool.h"
#include "batch/batch_input.h"
#ifdef IVCURVE_CLI_WITH_PLOT
#include "cli/plot_process.h"
#endif

int main(int argc, char* argv[]) {
  // The tool writes through the C++ streams only; standard input is read
  // through a buffer that tells a read error from the end of the input.
  std::ios::sync_with_stdio(false);
  // A write past the file size limit (ulimit -f) then fails with its reason,
  // named in the message, instead of ending the tool; the plot helper
  // inherits this.
  signal(SIGXFSZ, SIG_IGN);
  ivcurve::DescriptorInputBuffer standardInput(STDIN_FILENO, "standard input", false);
  std::istream in(&standardInput);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  ivcurve::cli::ChartPngWriter writeChartPng;
  ivcurve::cli::FitPictureWriter writeFitPicture;
#ifdef IVCURVE_CLI_WITH_PLOT
  writeChartPng = ivcurve::cli::WriteChartPngByHelper;
  writeFitPicture = ivcurve::cli::WriteFitPictureByHelper;
#endif
  return ivcurve::cli::RunTool(arguments, {in, std::cout, std::cerr, isatty(STDERR_FILENO) == 1, ivcurve::UserMessageLanguage()},
                               writeChartPng, writeFitPicture);
}

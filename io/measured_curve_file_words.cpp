/*
 * Holds one constant table of option spellings per front end and builds the column advice from
 * whichever table the caller picks.
 */
#include "io/measured_curve_file_words.h"

namespace ivcurve {
namespace {

constexpr RequestWords CommandLineWords{"--columns", "--columns=V_NAME,I_NAME", "--columns=1,2", "--columns=N,M",
                                        "--S=AREA in cm2", "--by", 1, ""};
constexpr RequestWords PythonWords{"columns=", "columns=('V_NAME', 'I_NAME')", "columns=(0, 1)", "columns=(N, M)",
                                   "S=AREA in cm2", "by=", 0, ", counted from 0"};

}  // namespace

// The reference stays valid for the whole run, and a value other than Python gets the command
// line's words.
const RequestWords& WordsOf(RequestFrontEnd frontEnd) {
  return frontEnd == RequestFrontEnd::Python ? PythonWords : CommandLineWords;
}

std::string PickColumnsAdvice(const RequestWords& words) {
  return "pick them with " + std::string(words.ColumnsByName) + " or " + std::string(words.ColumnsByNumber);
}

}  // namespace ivcurve

/*
 * Renders an error's stored data as one line of English. A switch on the kind picks the wording, a
 * wrapper puts the field's name in front, and what() keeps the result inside the exception.
 * SetName and Data empty that cache, so a name added while the error travels still reaches the
 * text.
 */
#include "core/errors.h"

#include "core/field_text.h"

namespace ivcurve {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string EnglishWords(const ErrorDetails& error, char decimalSeparator) {
  switch (error.Kind) {
    case ErrorKind::InvalidOp: return "invalid floating-point operation";
    case ErrorKind::ZeroDivide: return "floating-point division by zero";
    case ErrorKind::Overflow: return "floating-point overflow";
    case ErrorKind::NotANumber: return Quoted(error.Text) + " is not a number";
    case ErrorKind::SearchDiverged:
      return "the current search does not converge (V = " +
             FormatFieldNumber(error.Voltage, decimalSeparator) + " V)";
    case ErrorKind::InvalidParameter:
      // Reason holds the permitted domain here; when it is empty, no colon follows.
      return "parameter outside the exact solution's domain (" + error.Name + " = " + error.Text + ")" +
             (error.Reason.empty() ? "" : ": " + error.Reason);
    case ErrorKind::NoOpenCircuit: return "the open-circuit voltage is not within the sweep range";
    case ErrorKind::NoOpenCircuitVoltage: return "the cell's current is zero at no voltage";
    case ErrorKind::VoltageRangeNotFinite: return "the sweep's voltage range is not made of finite numbers";
    case ErrorKind::VoltageRangeReversed: return "the sweep's start voltage lies above its stop voltage";
    case ErrorKind::VoltageStepTooSmall: return "the voltage step is too small to advance the voltage";
    case ErrorKind::TooManySamples: return "the sweep has too many samples (10 million at most)";
    case ErrorKind::FileNotRead: return "cannot read " + Quoted(error.File) + ": " + error.Reason;
    case ErrorKind::FileNotWritten: return "cannot write " + Quoted(error.File) + ": " + error.Reason;
    case ErrorKind::ChartNotEncoded: return "the chart cannot be made into a PNG picture";
    // Leaves the switch for the return below, which hands back Reason unchanged.
    case ErrorKind::Described: break;
  }
  return error.Reason;
}

}  // namespace

std::string EnglishErrorText(const ErrorDetails& error, char decimalSeparator, std::string_view namePrefix) {
  // The invalid parameter names its field inside the text already.
  const bool named = !error.Name.empty() && error.Kind != ErrorKind::InvalidParameter;
  // Without a name the prefix is dropped as well, so a bare "--" never appears.
  return (named ? std::string(namePrefix) + error.Name + ": " : "") + EnglishWords(error, decimalSeparator);
}

const char* Exception::what() const noexcept {
  if (words_.empty()) {
    try {
      words_ = EnglishErrorText(details_);
    } catch (...) {  // no memory for the words
      // An exception leaving a noexcept function would end the program. words_ stays empty here,
      // so a later call tries again.
      return "ivcurve error";
    }
  }
  // Points into words_, so the pointer is good only until SetName or Data clears the text or the
  // exception is destroyed.
  return words_.c_str();
}

}  // namespace ivcurve

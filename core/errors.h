#pragma once

// The error objects of the system. Every failure travels as one of these and
// carries what went wrong as data: its kind and the text, voltage, file, line
// or name it concerns. The words come later, when a front end renders the
// error for its reader (run/error_message.h): the window in Japanese with its
// decimal separator, the command-line tool and Python in the user's language.
// The English words are EnglishErrorText's, which what() gives too.

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace ivcurve {

enum class ErrorKind {
  InvalidOp,         // the floating-point faults
  ZeroDivide,
  Overflow,
  NotANumber,        // Text is not a number
  SearchDiverged,    // the current search at Voltage cannot end
  InvalidParameter,  // the field Name with the value Text lies outside the exact curve's domain
  NoOpenCircuit,     // the curve never crosses zero current
  NoOpenCircuitVoltage,   // the exact curve reaches zero current at no voltage
  VoltageRangeNotFinite,  // the sweep's voltage range: a bound or the step is no finite number,
  VoltageRangeReversed,   // the start lies above the stop,
  VoltageStepTooSmall,    // the step does not advance the voltage,
  TooManySamples,         // or the range holds more than MaxSweepSamples
  FileNotRead,       // File cannot be read, for Reason
  FileNotWritten,    // File cannot be written, for Reason
  ChartNotEncoded,   // the chart's picture cannot be made into PNG bytes
  Described,         // Reason says it all, in English in every language
};

struct ErrorDetails {
  ErrorKind Kind = ErrorKind::Described;
  std::string Text;     // the offending text, whole
  double Voltage = 0;   // in volts
  std::string File;
  std::string Name;     // the field, keyword or option the error concerns, when known
  std::string Reason;   // the system's reason, or the whole description
};

// The error in English, a voltage written with decimalSeparator, the name of
// the field it concerns (if any, and not already in the words) after
// namePrefix: "--" where the fields are options.
//   EConvertError("abc") named "Rs", "--" -> "--Rs: 'abc' is not a number"
//   EInvalidParameter("Rs", "-1")         -> "parameter outside the exact solution's domain (Rs = -1)"
std::string EnglishErrorText(const ErrorDetails& error, char decimalSeparator = '.', std::string_view namePrefix = {});

class Exception : public std::exception {
 public:
  explicit Exception(ErrorKind kind) { details_.Kind = kind; }
  // An error described in words that need no translation.
  explicit Exception(std::string description) { details_.Reason = std::move(description); }

  const ErrorDetails& Details() const noexcept { return details_; }
  // The field or option whose text raised the error, for readers that name it.
  void SetName(std::string name) {
    words_.clear();
    details_.Name = std::move(name);
  }

  // EnglishErrorText(Details()), put into words when first asked for.
  const char* what() const noexcept override;

 protected:
  ErrorDetails& Data() noexcept {
    words_.clear();
    return details_;
  }

 private:
  ErrorDetails details_;
  mutable std::string words_;
};

// Floating-point faults, the fault table's classes.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError(ErrorKind::InvalidOp) {}
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError(ErrorKind::ZeroDivide) {}
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError(ErrorKind::Overflow) {}
};

// A field text that is not a number; the message quotes the whole text.
class EConvertError : public Exception {
 public:
  explicit EConvertError(std::string text) : Exception(ErrorKind::NotANumber) { Data().Text = std::move(text); }
};

// A current search that cannot end at the sweep's voltage V; the message
// writes V with the reader's decimal separator.
class ESearchDiverged : public Exception {
 public:
  explicit ESearchDiverged(double voltage) : Exception(ErrorKind::SearchDiverged) { Data().Voltage = voltage; }
  double Voltage() const noexcept { return Details().Voltage; }
};

// A cell parameter (or voltage) for which the exact curve is not defined, such
// as a negative series resistance; the message names the field and its value.
class EInvalidParameter : public Exception {
 public:
  // domain, where given, says which values the field takes:
  //   EInvalidParameter("Ns", "2.5", "a whole number of cells from 1 to 2048")
  //   -> "parameter outside the exact solution's domain (Ns = 2.5): a whole number of cells from 1 to 2048"
  EInvalidParameter(std::string field, std::string valueText, std::string domain = {})
      : Exception(ErrorKind::InvalidParameter) {
    Data().Name = std::move(field);
    Data().Text = std::move(valueText);
    Data().Reason = std::move(domain);
  }
};

// A sweep that never crossed zero current, so Voc, FF and Roc have no meaning.
class ENoOpenCircuit : public Exception {
 public:
  ENoOpenCircuit() : Exception(ErrorKind::NoOpenCircuit) {}
};

// A cell whose exact curve never reaches zero current at any voltage: a
// negative photocurrent, or light with neither a diode nor a shunt to carry it.
class ENoOpenCircuitVoltage : public Exception {
 public:
  ENoOpenCircuitVoltage() : Exception(ErrorKind::NoOpenCircuitVoltage) {}
};

// A sweep's voltage range that gives no usable run of samples.
class EInvalidVoltageRange : public Exception {
 public:
  enum class Reason {
    NotFinite,    // a bound or the step is not a finite number
    Reversed,     // the start lies above the stop: no sample at all
    NoAdvance,    // adding the step does not move the voltage somewhere in the range
    TooManySamples,
  };
  explicit EInvalidVoltageRange(Reason reason) : Exception(KindOf(reason)), reason_(reason) {}
  Reason Why() const noexcept { return reason_; }

 private:
  static ErrorKind KindOf(Reason reason) {
    switch (reason) {
      case Reason::NotFinite: return ErrorKind::VoltageRangeNotFinite;
      case Reason::Reversed: return ErrorKind::VoltageRangeReversed;
      case Reason::NoAdvance: return ErrorKind::VoltageStepTooSmall;
      case Reason::TooManySamples: return ErrorKind::TooManySamples;
    }
    return ErrorKind::VoltageRangeNotFinite;
  }
  Reason reason_;
};

}  // namespace ivcurve

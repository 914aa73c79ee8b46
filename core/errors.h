#pragma once

// The error objects of the system. Every failure travels as one of these and
// carries the text that the user finally reads in the error box.

#include <exception>
#include <string>
#include <utility>

namespace ivcurve {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Floating-point faults, with the texts of the fault table.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("不正な浮動小数点数演算命令") {}
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("0 による浮動小数点数除算") {}
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("浮動小数点数のオーバーフロー") {}
};

// A field text that is not a number; the message quotes the whole text.
class EConvertError : public Exception {
 public:
  explicit EConvertError(const std::string& text)
      : Exception("'" + text + "' は浮動小数点数ではありません") {}
};

// A current search that cannot end at the sweep's voltage; voltageText is that
// voltage as the result fields would write it, with their decimal separator.
class ESearchDiverged : public Exception {
 public:
  ESearchDiverged(double voltage, const std::string& voltageText)
      : Exception("電流の探索が収束しません (V = " + voltageText + " V)"), voltage_(voltage) {}
  double Voltage() const noexcept { return voltage_; }

 private:
  double voltage_;
};

// A cell parameter (or voltage) for which the exact curve is not defined, such
// as a negative series resistance; the message names the field and its value.
class EInvalidParameter : public Exception {
 public:
  EInvalidParameter(const std::string& field, const std::string& valueText)
      : Exception("厳密解の定義域外のパラメータです (" + field + " = " + valueText + ")") {}
};

// A sweep that never crossed zero current, so Voc, FF and Roc have no meaning.
class ENoOpenCircuit : public Exception {
 public:
  ENoOpenCircuit() : Exception("開放電圧が掃引範囲内にありません") {}
};

// A cell whose exact curve never reaches zero current at any voltage: a
// negative photocurrent, or light with neither a diode nor a shunt to carry it.
class ENoOpenCircuitVoltage : public Exception {
 public:
  ENoOpenCircuitVoltage() : Exception("この電池の電流はどの電圧でも 0 になりません") {}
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
  explicit EInvalidVoltageRange(Reason reason) : Exception(Text(reason)), reason_(reason) {}
  Reason Why() const noexcept { return reason_; }

 private:
  static std::string Text(Reason reason) {
    switch (reason) {
      case Reason::NotFinite:
        return "電圧の掃引範囲が有限の数ではありません";
      case Reason::Reversed:
        return "掃引の開始電圧が終了電圧より大きくなっています";
      case Reason::NoAdvance:
        return "電圧の刻みが小さすぎて電圧が進みません";
      case Reason::TooManySamples:
        return "掃引の点数が多すぎます (1000 万点まで)";
    }
    return {};
  }
  Reason reason_;
};

}  // namespace ivcurve

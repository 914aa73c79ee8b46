#pragma once

// The bypass diode across each substring: an ideal clamp that holds the
// substring's voltage at or above ClampVoltage, or a Shockley diode of its own
// that carries -I0*(exp(-V/(n*k*T/q)) - 1) when the substring sits at V (it
// conducts against the cells' forward direction, once they are driven into
// reverse bias).

namespace ivcurve::array {

// The voltage at which the field commonly takes a bypass diode to clamp, V.
constexpr double DefaultClampVoltage = -0.5;
constexpr double DefaultBypassTemperature = 300;  // K, the window's default cell temperature

struct BypassDiode {
  double I0;  // A, saturation current
  double n;   // ideality factor
  double T = DefaultBypassTemperature;  // K
};

struct Bypass {
  enum class Model { Clamp, Diode };
  Model Kind = Model::Clamp;
  double ClampVoltage = DefaultClampVoltage;  // V, with Model::Clamp
  BypassDiode Diode{};                        // with Model::Diode
};

// Raises EInvalidParameter naming the bypass value outside its domain: a clamp
// voltage that is not finite and at most 0, or a diode whose I0 is not
// positive or whose n or T is not finite and positive.
void CheckBypass(const Bypass& bypass);

}  // namespace ivcurve::array

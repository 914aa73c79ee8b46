/*
 * Checks the fit of a module's cell to datasheet values, the translation of that cell to other
 * conditions, and the errors for input that cannot be used. One good datasheet, Sheet(), is the
 * base: it is fitted as it stands against known figures, then spoiled one value at a time. Errors
 * are told apart by class and by the name or text in their details, so a change of wording in the
 * fit shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "module/datasheet_fit.h"
#include "module/module_inputs.h"
#include "module/reference_conditions.h"

namespace ivcurve::pvmodule {
namespace {

// Stands for a value that was not given: the fit must report it by name, as it does an infinite
// one.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The datasheet of datasheet_fit.h's worked example.
Datasheet Sheet() { return Datasheet{31.0, 8.71, 38.3, 9.43, 0.005658, -0.13788, 60}; }

TEST(DatasheetFitTest, ReplaysTheWorkedExamples) {
  const DeSotoReference r = FitDeSoto(Sheet());
  EXPECT_NEAR(r.ILRef, 9.45232, 9.45232 * 1e-4);
  EXPECT_NEAR(r.IoRef, 3.22460e-10, 3.22460e-10 * 1e-4);
  EXPECT_NEAR(r.Rs, 0.297814, 0.297814 * 1e-4);
  EXPECT_NEAR(r.RshRef, 125.798, 125.798 * 1e-4);
  EXPECT_NEAR(r.ARef, 1.59128, 1.59128 * 1e-4);
  // reference_conditions.h's, on the published parameters: pvlib's figures to
  // its k/q of ten digits.
  const ModuleCell c = DeSotoCell(DeSotoReference{0.005658, 1.59128, 9.45232, 3.22460e-10, 125.798, 0.297814}, 800, 45);
  // At 800 W/m2 and 45 degC, 20 K above 25 degC: 0.8 * (9.45232 + 0.005658 * 20) = 7.652384 A. The
  // shunt resistance below goes the other way with the light: 125.798 / 0.8 = 157.2475 ohm.
  EXPECT_NEAR(c.Photocurrent, 7.652384, 1e-12);
  EXPECT_NEAR(c.SaturationCurrent, 7.57407339948981e-09, 7.6e-9 * 1e-10);
  EXPECT_EQ(c.SeriesResistance, 0.297814);
  EXPECT_NEAR(c.ShuntResistance, 157.2475, 1e-12);
  EXPECT_NEAR(c.NNsVth, 1.6980235854435686, 1e-15);
}

// A datasheet change and the error it gets: its class and its words.
struct Refusal {
  std::string Name;
  std::function<void(Datasheet&)> Change;
  bool Invalid;  // EInvalidParameter naming Words, else EDatasheetError with Words in its text
  std::string Words;
};

TEST(DatasheetFitTest, RefusesWhatNoCellMeetsNamingIt) {
  const std::vector<Refusal> refusals = {
      {"no v_mp", [](Datasheet& s) { s.Vmp = NaN; }, true, "v_mp"},
      {"a negative current", [](Datasheet& s) { s.Isc = -9.43; }, true, "i_sc"},
      {"an infinite coefficient", [](Datasheet& s) { s.BetaVoc = -Infinity; }, true, "beta_voc"},
      {"half a cell", [](Datasheet& s) { s.CellsInSeries = 60.5; }, true, "cells_in_series"},
      {"absolute zero", [](Datasheet& s) { s.TempRef = -273.15; }, true, "temp_ref"},
      {"v_mp at v_oc", [](Datasheet& s) { s.Vmp = 38.3; }, false, "v_mp (38.3 V) must lie below v_oc (38.3 V)"},
      {"i_mp above i_sc", [](Datasheet& s) { s.Imp = 9.5; }, false, "i_mp (9.5 A) must lie below i_sc (9.43 A)"},
      {"a square curve", [](Datasheet& s) { s.Vmp = 38.29, s.Imp = 9.429; }, false,
       "has its maximum power at v_mp 38.29 V, i_mp 9.429 A"},
      {"a rising v_oc", [](Datasheet& s) { s.BetaVoc = 0.5; }, false,
       "no cell meets the open-circuit voltage at 27 degC"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.Name);
    // A fresh copy for each case, so that one change does not carry over into the next.
    Datasheet sheet = Sheet();
    refusal.Change(sheet);
    try {
      FitDeSoto(sheet);
      ADD_FAILURE() << "no error";
    } catch (const EInvalidParameter& error) {
      EXPECT_TRUE(refusal.Invalid);
      EXPECT_EQ(error.Details().Name, refusal.Words);
    } catch (const EDatasheetError& error) {
      EXPECT_FALSE(refusal.Invalid);
      const std::string text = error.Details().Reason;
      EXPECT_EQ(text.rfind("Parameter estimation failed: ", 0), 0u) << text;
      EXPECT_NE(text.find(refusal.Words), std::string::npos) << text;
    }
  }
}

// Sheet() sets seven values and gamma_pmp is not among them; FitDeSoto accepts that, while FitCec
// must name it.
TEST(DatasheetFitTest, TheCecFitNeedsGammaPmp) {
  try {
    FitCec(Sheet());
    ADD_FAILURE() << "no error";
  } catch (const EInvalidParameter& error) {
    EXPECT_EQ(error.Details().Name, "gamma_pmp");
  }
}

TEST(ModuleInputsTest, EveryModelTakesItsOwnValuesOnly) {
  // Each model named with a value it does not take, and with none of those it needs.
  ModuleValues sheetOnly;
  // One value serves both kinds of model: those that do not take v_mp must refuse it, and the two
  // that do must get past it and name alpha_sc as missing.
  sheetOnly[*FindModuleValue("v_mp")] = 31.0;
  for (const ModuleModelRow& row : ModuleModelRows) {
    SCOPED_TRACE(std::string(row.Name));
    const bool takesVmp = row.Model == ModuleModel::Datasheet || row.Model == ModuleModel::DatasheetCec;
    try {
      ModuleCellOf(row.Model, sheetOnly, 1000, 25);
      ADD_FAILURE() << "no error";
    } catch (const EModuleValues& error) {
      const std::string expected = takesVmp ? "the " + std::string(row.Name) + " model needs alpha_sc"
                                            : "v_mp is not a value of the " + std::string(row.Name) + " model";
      // rfind from position 0 matches at the start only, so text may follow the expected words.
      EXPECT_EQ(error.Details().Reason.rfind(expected, 0), 0u) << error.Details().Reason;
    }
  }
}

}  // namespace
}  // namespace ivcurve::pvmodule

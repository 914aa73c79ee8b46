#pragma once

// The main window: seven input fields for the cell, five result fields, the
// "start" and "clear" buttons and the chart, at fixed places on a black
// background that scrolls when the window is smaller than its content.

#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>
#include <string>

#include "core/sweep.h"
#include "run/measured_curve.h"
#include "run/simulation.h"
#include "chart/decimal_separator.h"
#include "window/explore_window.h"

class QEvent;
class QKeyEvent;

namespace ivcurve {

class TButton;
class TChart;
class TChartMenu;
class TEdit;
class TLabel;
class TMeasuredCurveBox;
class TPanel;
class TPointSeries;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The controls, named as the window's description names them.
  TPanel* Panel1;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TLabel* Label6;
  TLabel* Label7;
  TLabel* Label12;
  TLabel* Label13;
  TLabel* Label14;
  TLabel* Label15;
  TLabel* Label16;
  TLabel* Label17;
  TEdit* Edit1;
  TEdit* Edit2;
  TEdit* Edit3;
  TEdit* Edit4;
  TEdit* Edit5;
  TEdit* Edit6;
  TEdit* Edit7;
  TButton* Button1;
  TChart* Chart1;
  TPointSeries* Series1;
  TPanel* Panel2;
  TLabel* Label8;
  TLabel* Label9;
  TLabel* Label10;
  TLabel* Label18;
  TLabel* Label19;
  TLabel* Label11;
  TLabel* Label20;
  TLabel* Label21;
  TLabel* Label22;
  TEdit* Edit8;
  TEdit* Edit9;
  TEdit* Edit10;
  TEdit* Edit11;
  TEdit* Edit12;
  TButton* Button2;
  // Owned by Chart1.
  TChartMenu* ChartMenu;
  // What the window knows of its measured curve and of the last fit to it.
  TMeasuredCurveBox* MeasuredCurveBox;

  // Edit1 to Edit7, in the order a run reads them.
  std::array<TEdit*, InputFieldCount> InputFields() const;
  // Edit8 to Edit12, in the order a run writes them.
  std::array<TEdit*, ResultFieldCount> ResultFields() const;

  // "start" clicked: one run.
  void Button1Click();
  // "clear" clicked: the runs' points and the result fields emptied; the
  // measured curve stays, for the next fit.
  void Button2Click();
  // The shared key handler of the window and the input fields: Enter runs,
  // every other key does nothing. Which control sent it, and the modifiers
  // held, make no difference.
  void RETURN(int Key);
  // One run: the input fields read in order, the sweep plotted point by point,
  // then the five result fields written.
  void Simulate();
  // A measured curve read from the file at path: kept in place of the one
  // before, a copy of its points drawn by the chart, and what was found about
  // it shown in the measured curve's box.
  std::optional<double> FieldArea() const;
  void TakeMeasuredCurve(const std::string& path, MeasuredCurve curve);
  const MeasuredCurve& HeldMeasuredCurve() const { return measured_; }
  // "Remove measured curve" chosen: the curve forgotten, its points gone from
  // the chart, its box closed.
  void RemoveMeasuredCurve();
  // "Fit to measured curve" chosen: the cell fitted to the measured curve for
  // the area and temperature in their fields, the five fitted fields written,
  // the fit's report shown in the measured curve's box, then one run. Raises
  // EFitError without a measured curve; a fit refused changes no field.
  void FitToMeasuredCurve();
  // "Undo fit" chosen: the seven input fields' and the five result fields'
  // texts from before the last fit written back; no run. Nothing to undo
  // after that until the next fit.
  void UndoFit();
  // "Voltage range…" chosen: the range asked for in a dialog showing the one in
  // use. A range that is no number or no sweep raises its error and the range
  // in use stays.
  void ChangeVoltageRange();
  // "Explore…" chosen: the Explore window opened from the input fields' texts,
  // or raised when open.
  void Explore();
  TExploreWindow* ExploreWindow() const { return explore_; }
  // The range of the next runs, kept for this session only; the chart's voltage
  // axis follows it. Raises EInvalidVoltageRange for a range no sweep can walk.
  void SetSweepRange(const VoltageRange& range);
  const VoltageRange& SweepRange() const { return sweepRange_; }
  // The separator of the numbers in the fields, also of those in its error messages.
  char DecimalSeparator() const { return decimalSeparator_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // A change of the user's regional settings: the decimal separator is read again.
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls(QWidget* client);
  void SetTabOrder();
  void ReadDecimalSeparator();
  InputTexts CurrentInputTexts() const;
  ResultTexts CurrentResultTexts() const;

  // The separator of the numbers in the fields, from the user's regional settings.
  char decimalSeparator_ = FallbackDecimalSeparator;
  VoltageRange sweepRange_;
  // The one list of the measured points: the fit reads it, the chart draws a copy.
  MeasuredCurve measured_{};
  // The fields' texts before the last fit, while it is not undone.
  struct FieldTexts {
    InputTexts Inputs;
    ResultTexts Results;
  };
  std::optional<FieldTexts> beforeFit_;
  QPointer<TExploreWindow> explore_;
};

// The one main window of the application.
extern TForm1* Form1;

}  // namespace ivcurve

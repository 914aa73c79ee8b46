#include "window/main_window.h"

#include <QFont>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>
#include <optional>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "core/field_text.h"
#include "window/chart_menu.h"
#include "window/event_guard.h"
#include "window/explore_window.h"
#include "window/field_tooltips.h"
#include "run/field_fit.h"
#include "run/simulation.h"
#include "window/measured_curve_box.h"
#include "window/screen_place.h"
#include "window/voltage_range_dialog.h"
#include "window/window_controls.h"

namespace ivcurve {

TForm1* Form1 = nullptr;

namespace {

// The window's place on the screen and its outer size, frame and caption bar
// included, as it was designed on a desktop with 96 pixels per inch.
constexpr int DesignedLeft = 225;         // px
constexpr int DesignedTop = 171;          // px
constexpr int DesignedOuterWidth = 705;   // px
constexpr int DesignedOuterHeight = 478;  // px
// The frame of a resizable window on that desktop: the window system here draws
// its own, so the client area is what is left of the designed outer size.
constexpr int DesignedFrameWidth = 4;      // px on each side
constexpr int DesignedCaptionHeight = 19;  // px, the caption bar above the client area
constexpr int ClientWidth = DesignedOuterWidth - 2 * DesignedFrameWidth;
constexpr int ClientHeight = DesignedOuterHeight - DesignedCaptionHeight - 2 * DesignedFrameWidth;
// The area the controls cover: the right edge of Chart1, the bottom edge of Panel2.
constexpr int ContentWidth = 641;   // px
constexpr int ContentHeight = 441;  // px

// The window font: the nearest proportional Gothic face, 12 pixels high.
constexpr char WindowFontFamily[] = "IPAPGothic";
constexpr int WindowFontPixelHeight = 12;  // px
constexpr int EditHeight = 20;             // px, the height that suits the window font

// The advance of a digit in the face the window was laid out for. Its places
// and widths were chosen for texts of that face: a result field holds a figure
// of 19 characters, and each label fits the room left to it ("Ohm", 23 pixels
// wide at 176 in a 201-pixel panel).
constexpr qreal DesignedDigitAdvance = 6;  // px

// The substitute face is wider (a digit about 7.6 pixels), so it is narrowed,
// keeping its height, until a digit advances at most the designed 6 pixels.
// Digits are the widest characters of a figure and the labels' letters keep
// their proportion to them, so the figures and the labels take about the room
// they were designed for, and no more.
QFont WindowFont() {
  QFont font(QString::fromLatin1(WindowFontFamily));
  font.setPixelSize(WindowFontPixelHeight);
  const qreal digitAdvance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
  if (digitAdvance > DesignedDigitAdvance) {
    font.setStretch(static_cast<int>(std::floor(100 * DesignedDigitAdvance / digitAdvance)));
  }
  return font;
}

// The fields' font: the window font with its outlines fitted to the pixel grid
// both ways and drawn without smoothing. Narrowed and smoothed, the strokes of
// a digit blur to grey, and 3 and 8, 5 and 6 look alike; drawn so, every digit
// keeps its own shape. The labels keep the smoothed face, whose letters (η
// among them) the fitting would spoil.
QFont FieldFont() {
  QFont font = WindowFont();
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

template <typename Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  control->setFont(WindowFont());
  return control;
}

TPanel* AddPanel(QWidget* parent, const char* name, const QRect& place, const QString& caption) {
  TPanel* panel = Named(new TPanel(caption, parent), name);
  panel->setGeometry(place);
  return panel;
}

// A label takes the size of its caption in the window font.
TLabel* AddLabel(QWidget* panel, const char* name, int left, int top, const char* caption) {
  TLabel* label = Named(new TLabel(QString::fromUtf8(caption), panel), name);
  label->setGeometry(QRect(QPoint(left, top), label->sizeHint()));
  return label;
}

TEdit* AddEdit(QWidget* panel, const char* name, int left, int top, int width,
               const std::string& text = {}) {
  TEdit* edit = Named(new TEdit(QString::fromStdString(text), panel), name);
  edit->setFont(FieldFont());
  edit->setGeometry(left, top, width, EditHeight);
  return edit;
}

TButton* AddButton(QWidget* parent, const char* name, const QRect& place, const char* caption) {
  TButton* button = Named(new TButton(QString::fromLatin1(caption), parent), name);
  button->setGeometry(place);
  return button;
}

void FillWith(QWidget* widget, QRgb colour) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::Window, QColor(colour));
  widget->setPalette(colours);
  widget->setAutoFillBackground(true);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("I-V"));
  setFont(WindowFont());
  FillWith(this, clMenuText);
  ReadDecimalSeparator();

  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setFocusPolicy(Qt::NoFocus);
  scroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FillWith(scroller->viewport(), clMenuText);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroller);

  auto* client = new QWidget;
  client->setFixedSize(ContentWidth, ContentHeight);
  FillWith(client, clMenuText);
  BuildControls(client);
  scroller->setWidget(client);

  SetTabOrder();
  Edit1->setFocus();

  resize(ClientWidth, ClientHeight);
  const QRect designed(DesignedLeft, DesignedTop, DesignedOuterWidth, DesignedOuterHeight);
  const QPoint place = screen() != nullptr
                           ? PlaceOnScreen(designed, screen()->availableGeometry(), screen()->devicePixelRatio())
                           : designed.topLeft();
  move(place);
}

// The controls in the order of the window's description: of two overlapping
// controls the later lies above, so the buttons cover Panel1's lower edge.
void TForm1::BuildControls(QWidget* client) {
  Panel1 = AddPanel(client, "Panel1", QRect(8, 8, 201, 249), QStringLiteral("Panel1"));
  Label1 = AddLabel(Panel1, "Label1", 16, 16, "S");
  Label2 = AddLabel(Panel1, "Label2", 16, 48, "Jph");
  Label3 = AddLabel(Panel1, "Label3", 16, 80, "Rs");
  Label4 = AddLabel(Panel1, "Label4", 16, 112, "Rsh");
  Label5 = AddLabel(Panel1, "Label5", 16, 144, "n");
  Label6 = AddLabel(Panel1, "Label6", 16, 176, "T");
  Label7 = AddLabel(Panel1, "Label7", 16, 208, "Jo");
  Label12 = AddLabel(Panel1, "Label12", 144, 24, "cm^2");
  Label13 = AddLabel(Panel1, "Label13", 144, 56, "A/cm^2");
  Label14 = AddLabel(Panel1, "Label14", 144, 88, "Ohm");
  Label15 = AddLabel(Panel1, "Label15", 144, 120, "Ohm");
  Label16 = AddLabel(Panel1, "Label16", 144, 184, "K");
  Label17 = AddLabel(Panel1, "Label17", 144, 216, "A/cm^2");
  Edit1 = AddEdit(Panel1, "Edit1", 64, 16, 75, DefaultInputTexts[0]);
  Edit2 = AddEdit(Panel1, "Edit2", 64, 48, 75, DefaultInputTexts[1]);
  Edit3 = AddEdit(Panel1, "Edit3", 64, 80, 75, DefaultInputTexts[2]);
  Edit4 = AddEdit(Panel1, "Edit4", 64, 112, 75, DefaultInputTexts[3]);
  Edit5 = AddEdit(Panel1, "Edit5", 64, 144, 75, DefaultInputTexts[4]);
  Edit6 = AddEdit(Panel1, "Edit6", 64, 176, 75, DefaultInputTexts[5]);
  Edit7 = AddEdit(Panel1, "Edit7", 64, 208, 75, DefaultInputTexts[6]);
  Button1 = AddButton(client, "Button1", QRect(24, 248, 75, 25), "start");

  Chart1 = new TChart(client);
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart1->setGeometry(232, 24, 409, 401);
  Chart1->setFocusPolicy(Qt::NoFocus);
  Series1 = &Chart1->Series(0);
  ChartMenu = new TChartMenu(
      Chart1, {[this](const std::string& path, MeasuredCurve curve) { TakeMeasuredCurve(path, std::move(curve)); },
               [this] { RemoveMeasuredCurve(); }, [this] { FitToMeasuredCurve(); }, [this] { UndoFit(); },
               [this](bool shown) { MeasuredCurveBox->SetResidualsShown(shown); },
               [this] { ChangeVoltageRange(); }, [this] { Explore(); }, [this] { return FieldArea(); }});
  MeasuredCurveBox = new TMeasuredCurveBox(this);

  Panel2 = AddPanel(client, "Panel2", QRect(8, 280, 201, 161), QString());
  Label8 = AddLabel(Panel2, "Label8", 8, 24, "Pmax");
  Label9 = AddLabel(Panel2, "Label9", 8, 48, "F.F");
  Label10 = AddLabel(Panel2, "Label10", 8, 72, "η");
  Label18 = AddLabel(Panel2, "Label18", 176, 24, "W");
  Label19 = AddLabel(Panel2, "Label19", 176, 80, "％");
  Label11 = AddLabel(Panel2, "Label11", 8, 96, "Roc");
  Label20 = AddLabel(Panel2, "Label20", 8, 120, "Rsc");
  Label21 = AddLabel(Panel2, "Label21", 176, 104, "Ohm");
  Label22 = AddLabel(Panel2, "Label22", 176, 128, "Ohm");
  Edit8 = AddEdit(Panel2, "Edit8", 48, 16, 121);
  Edit9 = AddEdit(Panel2, "Edit9", 48, 48, 121);
  Edit10 = AddEdit(Panel2, "Edit10", 48, 72, 121);
  Edit11 = AddEdit(Panel2, "Edit11", 48, 96, 121);
  Edit12 = AddEdit(Panel2, "Edit12", 48, 120, 121);
  Button2 = AddButton(client, "Button2", QRect(112, 248, 75, 25), "clear");

  const auto inputTips = InputFieldTooltips();
  for (std::size_t i = 0; i < inputTips.size(); ++i) InputFields()[i]->setToolTip(inputTips[i]);
  const auto resultTips = ResultFieldTooltips();
  for (std::size_t i = 0; i < resultTips.size(); ++i) ResultFields()[i]->setToolTip(resultTips[i]);
  for (TEdit* input : InputFields()) {
    connect(input, &TEdit::KeyUp, this, [this](int key) { RunEventHandler([&] { RETURN(key); }); });
  }
  connect(Button1, &QPushButton::clicked, this, [this] { RunEventHandler([&] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { RunEventHandler([&] { Button2Click(); }); });
}

std::array<TEdit*, InputFieldCount> TForm1::InputFields() const {
  return {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
}

std::array<TEdit*, ResultFieldCount> TForm1::ResultFields() const {
  return {Edit8, Edit9, Edit10, Edit11, Edit12};
}

// Panel1's fields, "start", Panel2's fields, "clear", and round again to Edit1.
void TForm1::SetTabOrder() {
  const auto inputs = InputFields();
  const auto results = ResultFields();
  std::vector<QWidget*> order(inputs.begin(), inputs.end());
  order.push_back(Button1);
  order.insert(order.end(), results.begin(), results.end());
  order.push_back(Button2);
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::Button1Click() { Simulate(); }

void TForm1::Button2Click() {
  Series1->Clear();
  for (TEdit* result : ResultFields()) result->clear();
}

void TForm1::RemoveMeasuredCurve() {
  measured_ = MeasuredCurve{};
  Chart1->MeasuredSeries().Clear();
  MeasuredCurveBox->Clear();
}

void TForm1::RETURN(int Key) {
  if (IsEnterKey(Key)) Simulate();
}

ResultTexts TForm1::CurrentResultTexts() const {
  ResultTexts results;
  const auto resultFields = ResultFields();
  for (std::size_t i = 0; i < results.size(); ++i) results[i] = resultFields[i]->text().toStdString();
  return results;
}

InputTexts TForm1::CurrentInputTexts() const {
  InputTexts inputs;
  const auto inputFields = InputFields();
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = inputFields[i]->text().toStdString();
  return inputs;
}

void TForm1::Simulate() {
  const CellParameters params = ParseCellParameters(CurrentInputTexts(), decimalSeparator_);
  Chart1->BeginRun(params);
  // A run that misses the open-circuit voltage fails with its error, as it
  // always has: its points stay in the chart.
  const RunOutcome outcome =
      SimulateCell(params, [this](const SweepSample& sample) { Chart1->AddRunPoint(sample); },
                   SearchMethod::Fast, MaxSweepEvaluations,
                   {sweepRange_, DefaultIrradiance, MissingOpenCircuit::Raise});
  Chart1->CompleteRun(outcome.Figures);
  const ResultTexts results = FormatShownFigures(outcome.Figures, decimalSeparator_);
  const auto resultFields = ResultFields();
  for (std::size_t i = 0; i < results.size(); ++i) {
    resultFields[i]->SetText(QString::fromStdString(results[i]));
  }
}

void TForm1::Explore() {
  if (explore_ == nullptr) {
    explore_ = new TExploreWindow(this, Chart1, CurrentInputTexts(), decimalSeparator_, [this](const InputTexts& texts) {
      const auto fields = InputFields();
      for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetText(QString::fromStdString(texts[i]));
    });
  }
  explore_->show();
  explore_->raise();
}

void TForm1::ChangeVoltageRange() {
  const std::optional<VoltageRange> range = AskVoltageRange(this, sweepRange_, decimalSeparator_);
  if (range) SetSweepRange(*range);
}

void TForm1::SetSweepRange(const VoltageRange& range) {
  ValidateVoltageRange(range);
  sweepRange_ = range;
  Chart1->SetVoltageRange(VoltageAxisOf(range));
}

std::optional<double> TForm1::FieldArea() const {
  try {
    const double S = ParseFieldNumber(Edit1->text().toStdString(), decimalSeparator_);
    if (std::isfinite(S) && S > 0) return S;
  } catch (const Exception&) {  // no number: the file must state its area
  }
  return std::nullopt;
}

void TForm1::TakeMeasuredCurve(const std::string& path, MeasuredCurve curve) {
  measured_ = std::move(curve);
  TPointSeries& drawn = Chart1->MeasuredSeries();
  drawn.Clear();
  for (const SweepSample& point : measured_.Points) drawn.AddXY(point.V, point.I);
  MeasuredCurveBox->ShowCurve(path, measured_);
}

void TForm1::FitToMeasuredCurve() {
  if (measured_.Points.empty()) {
    throw EFitError("no measured curve is loaded: open one with \"" + std::string(OpenMeasuredCurveText) +
                    "\" first");
  }
  const std::array<TEdit*, FittedParameterCount> fields = {Edit2, Edit3, Edit4, Edit5, Edit7};
  const FieldFit fit = FitToFields(
      measured_.Points, Edit1->text().toStdString(), Edit6->text().toStdString(), decimalSeparator_,
      [&fields](FittedParameter field, std::string_view text) {
        return fields[static_cast<int>(field)]->ShowsWhole(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
      });
  beforeFit_ = FieldTexts{CurrentInputTexts(), CurrentResultTexts()};
  ChartMenu->UndoFitAction->setEnabled(true);
  for (std::size_t i = 0; i < fit.Texts.size(); ++i) {
    fields[i]->SetText(QString::fromStdString(fit.Texts[i]));
  }
  MeasuredCurveBox->ShowFit(fit);
  MeasuredCurveBox->ShowResiduals(
      FitResiduals(measured_.Points, ParseCellParameters(CurrentInputTexts(), decimalSeparator_)));
  MeasuredCurveBox->SetResidualsShown(ChartMenu->ResidualsAction->isChecked());
  Simulate();
}

void TForm1::UndoFit() {
  if (!beforeFit_) return;
  const auto inputFields = InputFields();
  for (std::size_t i = 0; i < inputFields.size(); ++i) {
    inputFields[i]->SetText(QString::fromStdString(beforeFit_->Inputs[i]));
  }
  const auto resultFields = ResultFields();
  for (std::size_t i = 0; i < resultFields.size(); ++i) {
    resultFields[i]->SetText(QString::fromStdString(beforeFit_->Results[i]));
  }
  beforeFit_.reset();
  ChartMenu->UndoFitAction->setEnabled(false);
}

// Keys reach the window itself only while none of its controls has the focus;
// keys that a focused control passes on to its parents are not the window's.
void TForm1::keyPressEvent(QKeyEvent* event) {
  if (focusWidget() == nullptr || focusWidget() == this) {
    RunEventHandler([&] { RETURN(event->key()); });
  }
  QWidget::keyPressEvent(event);
}

// The window follows the default locale, the user's regional settings unless
// the program sets another. When the application learns that the settings
// changed, Qt passes the news on to every window without a locale of its own.
void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
  QWidget::changeEvent(event);
}

void TForm1::ReadDecimalSeparator() {
  decimalSeparator_ = FieldDecimalSeparator(locale().decimalPoint());
}

}  // namespace ivcurve

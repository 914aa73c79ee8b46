#include "window/explore_window.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <string>
#include <utility>

#include "chart/chart.h"
#include "core/catalogue.h"
#include "core/errors.h"
#include "core/field_text.h"
#include "core/grid_lag.h"
#include "window/explore_scales.h"

namespace ivcurve {

namespace {

constexpr char ExploreCaption[] = "Explore the cell";
constexpr char ApplyText[] = "Apply";
// The texts a slider writes: four digits tell its steps apart.
constexpr int SliderTextDigits = 4;
constexpr int SliderWidthPx = 260;
constexpr int ValueWidthPx = 80;

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TExploreWindow::TExploreWindow(QWidget* parent, TChart* chart, const InputTexts& texts, char separator,
                               std::function<void(const InputTexts&)> apply)
    : QWidget(parent, Qt::Window), chart_(chart), separator_(separator), apply_(std::move(apply)), texts_(texts) {
  setObjectName(QStringLiteral("ExploreWindow"));
  setWindowTitle(QString::fromLatin1(ExploreCaption));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* rows = new QGridLayout;
  for (std::size_t i = 0; i < Sliders.size(); ++i) {
    const CellField& field = CellFieldRows[i];
    double value = 0;
    try {
      value = ParseFieldNumber(texts_[i], separator_);
    } catch (const Exception&) {
      texts_[i] = std::string(field.DefaultText);
      value = ParseFieldNumber(texts_[i], '.');
    }
    auto* name = new QLabel(Text(field.Name), this);
    name->setToolTip(Text(field.Meaning));
    Sliders[i] = new QSlider(Qt::Horizontal, this);
    Sliders[i]->setObjectName(Text(field.Name) + QStringLiteral("Slider"));
    Sliders[i]->setRange(0, SliderSteps);
    Sliders[i]->setMinimumWidth(SliderWidthPx);
    Sliders[i]->setValue(SliderPosition(ExploreScales[i], value));
    values_[i] = new QLabel(QString::fromStdString(texts_[i]), this);
    values_[i]->setMinimumWidth(ValueWidthPx);
    auto* unit = new QLabel(Text(field.Unit), this);
    rows->addWidget(name, static_cast<int>(i), 0);
    rows->addWidget(Sliders[i], static_cast<int>(i), 1);
    rows->addWidget(values_[i], static_cast<int>(i), 2);
    rows->addWidget(unit, static_cast<int>(i), 3);
    connect(Sliders[i], &QSlider::valueChanged, this, [this, i](int position) { SliderMoved(i, position); });
  }
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* applyButton = buttons->addButton(QString::fromLatin1(ApplyText), QDialogButtonBox::ApplyRole);
  applyButton->setObjectName(QStringLiteral("ApplyButton"));
  connect(applyButton, &QPushButton::clicked, this, &TExploreWindow::Apply);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(rows);
  layout->addWidget(buttons);
  ShowCurve();
}

void TExploreWindow::SliderMoved(std::size_t field, int position) {
  texts_[field] = SignificantText(SliderValue(ExploreScales[field], position), SliderTextDigits, separator_);
  values_[field]->setText(QString::fromStdString(texts_[field]));
  ShowCurve();
}

// A cell the texts cannot give (T = 0 is out of the sliders' reach, but a
// text typed before may be) shows no curve rather than an error per move.
void TExploreWindow::ShowCurve() {
  try {
    chart_->ShowPreviewCurve(ParseCellParameters(texts_, separator_));
  } catch (const Exception&) {
    chart_->HidePreviewCurve();
  }
}

void TExploreWindow::Apply() { apply_(texts_); }

void TExploreWindow::closeEvent(QCloseEvent* event) {
  chart_->HidePreviewCurve();
  QWidget::closeEvent(event);
}

}  // namespace ivcurve

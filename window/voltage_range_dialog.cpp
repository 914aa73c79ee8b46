#include "window/voltage_range_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <utility>

#include "core/field_text.h"
#include "window/event_guard.h"

namespace ivcurve {

namespace {

constexpr char DialogCaption[] = "Voltage range";
constexpr std::array<const char*, 3> FieldCaptions = {"Start (V)", "Stop (V)", "Step (V)"};
constexpr std::array<const char*, 3> FieldNames = {"StartField", "StopField", "StepField"};

VoltageRangeAsker& InstalledAsker() {
  static VoltageRangeAsker asker = AskVoltageRangeTexts;
  return asker;
}

// Accepts only texts that pass the check; the check's error goes to the
// window's error box and the typed texts stay for the user to mend.
class VoltageRangeDialog : public QDialog {
 public:
  VoltageRangeDialog(QWidget* parent, const VoltageRangeTexts& current, VoltageRangeCheck check)
      : QDialog(parent), check_(std::move(check)) {
    setWindowTitle(QString::fromLatin1(DialogCaption));
    auto* form = new QFormLayout(this);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      fields_[i] = new QLineEdit(QString::fromStdString(current[i]), this);
      fields_[i]->setObjectName(QString::fromLatin1(FieldNames[i]));
      form->addRow(QString::fromLatin1(FieldCaptions[i]), fields_[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
  }

  VoltageRangeTexts Texts() const {
    VoltageRangeTexts texts;
    for (std::size_t i = 0; i < fields_.size(); ++i) texts[i] = fields_[i]->text().toStdString();
    return texts;
  }

  void accept() override {
    bool passed = false;
    RunEventHandler([&] {
      check_(Texts());
      passed = true;
    });
    if (passed) QDialog::accept();
  }

 private:
  VoltageRangeCheck check_;
  std::array<QLineEdit*, 3> fields_{};
};

}  // namespace

VoltageRangeAsker InstallVoltageRangeAsker(VoltageRangeAsker asker) {
  return std::exchange(InstalledAsker(), std::move(asker));
}

std::optional<VoltageRangeTexts> AskVoltageRangeTexts(QWidget* parent, const VoltageRangeTexts& current,
                                                      const VoltageRangeCheck& check) {
  VoltageRangeDialog dialog(parent, current, check);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Texts();
}

VoltageRange ReadVoltageRange(const VoltageRangeTexts& texts, char separator) {
  const VoltageRange range = {ParseFieldNumber(texts[0], separator), ParseFieldNumber(texts[1], separator),
                              ParseFieldNumber(texts[2], separator)};
  ValidateVoltageRange(range);
  // The check above only estimates the count; the run's own walk of the
  // range is what refuses one voltage too many.
  if (!(range == VoltageRange{})) SweepVoltages(range);
  return range;
}

std::optional<VoltageRange> AskVoltageRange(QWidget* parent, const VoltageRange& current,
                                            char separator) {
  const VoltageRangeTexts shown = {FormatFieldNumber(current.Start, separator),
                                   FormatFieldNumber(current.Stop, separator),
                                   FormatFieldNumber(current.Step, separator)};
  const std::optional<VoltageRangeTexts> texts = InstalledAsker()(
      parent, shown, [separator](const VoltageRangeTexts& typed) { ReadVoltageRange(typed, separator); });
  if (!texts) return std::nullopt;
  return ReadVoltageRange(*texts, separator);
}

}  // namespace ivcurve

#include "window/voltage_range_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <utility>

#include "core/field_text.h"

namespace ivcurve {

namespace {

constexpr char DialogCaption[] = "Voltage range";
constexpr std::array<const char*, 3> FieldCaptions = {"Start (V)", "Stop (V)", "Step (V)"};
constexpr std::array<const char*, 3> FieldNames = {"StartField", "StopField", "StepField"};

VoltageRangeAsker& InstalledAsker() {
  static VoltageRangeAsker asker = AskVoltageRangeTexts;
  return asker;
}

}  // namespace

VoltageRangeAsker InstallVoltageRangeAsker(VoltageRangeAsker asker) {
  return std::exchange(InstalledAsker(), std::move(asker));
}

std::optional<VoltageRangeTexts> AskVoltageRangeTexts(QWidget* parent,
                                                      const VoltageRangeTexts& current) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QString::fromLatin1(DialogCaption));
  auto* form = new QFormLayout(&dialog);
  std::array<QLineEdit*, 3> fields{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i] = new QLineEdit(QString::fromStdString(current[i]), &dialog);
    fields[i]->setObjectName(QString::fromLatin1(FieldNames[i]));
    form->addRow(QString::fromLatin1(FieldCaptions[i]), fields[i]);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  VoltageRangeTexts texts;
  for (std::size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i]->text().toStdString();
  return texts;
}

std::optional<VoltageRange> AskVoltageRange(QWidget* parent, const VoltageRange& current,
                                            char separator) {
  const VoltageRangeTexts shown = {FormatFieldNumber(current.Start, separator),
                                   FormatFieldNumber(current.Stop, separator),
                                   FormatFieldNumber(current.Step, separator)};
  const std::optional<VoltageRangeTexts> texts = InstalledAsker()(parent, shown);
  if (!texts) return std::nullopt;
  const VoltageRange range = {ParseFieldNumber((*texts)[0], separator),
                              ParseFieldNumber((*texts)[1], separator),
                              ParseFieldNumber((*texts)[2], separator)};
  ValidateVoltageRange(range);
  return range;
}

}  // namespace ivcurve

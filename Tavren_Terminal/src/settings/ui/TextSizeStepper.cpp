/*
 * Shows one stored text size as an offset in a spin box and writes it back when the user changes
 * it. The value travels in a loop: showStored reads the store into the spin box, stepped writes
 * the spin box to the store, and the store's change signal leads back to showStored.
 */
#include "settings/ui/TextSizeStepper.h"

#include "platform/Defaults.h"
#include "settings/ui/SettingsSectionBox.h"

#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavren {

namespace {

// Steps through whole sizes and shows each as its offset from the standard size.
class OffsetSpinBox final : public QSpinBox {
public:
    OffsetSpinBox(int standard, QWidget* parent)
        : QSpinBox(parent)
        , standard_(standard)
    {
    }

protected:
    QString textFromValue(int value) const override { return AppSettings::offsetText(value, standard_); }
    // Inverse of textFromValue: with a standard of 13, "-3" becomes size 10.
    int valueFromText(const QString& text) const override { return text.toInt() + standard_; }
    QValidator::State validate(QString& text, int&) const override
    {
        bool ok = false;
        const int size = text.toInt(&ok) + standard_;
        // An empty field or a lone sign is no number yet but may become one, so typing can go on.
        if (!ok)
            return text.isEmpty() || text == QLatin1String("+") || text == QLatin1String("-")
                ? QValidator::Intermediate
                : QValidator::Invalid;
        // Out of range is Intermediate so that the text can still be edited: with a standard of 13
        // and a maximum of 20, "+9" means 22 and isn't accepted yet.
        return size >= minimum() && size <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }

private:
    int standard_;
};

} // namespace

TextSizeStepper::TextSizeStepper(
    const QString& title, const char* key, AppSettings::SizeRange range, Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , defaults_(defaults)
    , key_(QLatin1String(key))
    , range_(range)
    , spinBox_(new OffsetSpinBox(range.standard, this))
{
    spinBox_->setRange(range.minimum, range.maximum);
    spinBox_->setFont(SettingsSectionBox::monospaced(TextStyle::body, font()));
    spinBox_->setAccelerated(false);
    // A typed offset is written once it is complete (Enter or leaving the field), not digit by digit.
    spinBox_->setKeyboardTracking(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsSectionBox::valueRow(title, spinBox_, this));
    showStored();
    connect(spinBox_, &QSpinBox::valueChanged, this, &TextSizeStepper::stepped);
    connect(&defaults_, &Defaults::changed, this, [this](const QString& changed) {
        if (changed == key_)
            showStored();
    });
}

QString TextSizeStepper::valueText() const
{
    return spinBox_->text();
}

void TextSizeStepper::showStored()
{
    const std::optional<double> stored = AppSettings::storedSize(defaults_, key_.toLatin1().constData());
    const int shown = AppSettings::shownSize(stored.value_or(range_.standard), range_);
    // Unblocked, setValue would reach stepped and write the clamped size over the stored one
    // merely because it was shown.
    const QSignalBlocker quiet(spinBox_);
    spinBox_->setValue(shown);
}

void TextSizeStepper::stepped(int size)
{
    defaults_.setValue(key_, double(size));
}

} // namespace tavren

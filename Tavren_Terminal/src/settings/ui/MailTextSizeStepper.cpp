/*
 * Binds the general text size stepper to the mail font size's key and range.
 */
#include "settings/ui/MailTextSizeStepper.h"

namespace tavren {

MailTextSizeStepper::MailTextSizeStepper(const QString& label, Defaults& defaults, QWidget* parent)
    : TextSizeStepper(label, AppSettings::mailFontSizeKey, AppSettings::mailSizeRange, defaults, parent)
{
}

} // namespace tavren

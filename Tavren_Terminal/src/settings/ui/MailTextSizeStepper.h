#pragma once

#include "settings/ui/TextSizeStepper.h"

namespace tavren {

// The mail windows' message text size, 10 to 28 points, measured against 14.
class MailTextSizeStepper : public TextSizeStepper {
    Q_OBJECT

public:
    MailTextSizeStepper(const QString& label, Defaults& defaults, QWidget* parent = nullptr);
};

} // namespace tavren

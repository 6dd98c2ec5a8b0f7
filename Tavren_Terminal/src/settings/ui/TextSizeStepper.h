#pragma once

#include "settings/AppSettings.h"

#include <QString>
#include <QWidget>

class QSpinBox;

namespace tavren {

class Defaults;

// A text size of the settings: a title and a spin box over the stored size that shows how far it is from the
// standard size ("+0", "-3"), in a fixed-width face.  A stored size outside the range (or not a number)
// shows held to the range and is written only when the user steps.
class TextSizeStepper : public QWidget {
    Q_OBJECT

public:
    TextSizeStepper(const QString& title, const char* key, AppSettings::SizeRange range, Defaults& defaults,
        QWidget* parent = nullptr);

    QSpinBox* spinBox() const { return spinBox_; }
    // The offset the spin box shows.
    QString valueText() const;

private:
    void showStored();
    void stepped(int size);

    Defaults& defaults_;
    QString key_;
    AppSettings::SizeRange range_;
    QSpinBox* spinBox_;
};

} // namespace tavren

#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavren {

class Defaults;

// The font size panel of the terminal window's toolbar: six presets, a step down and up (8…24), the size
// in whole points and the "Play Sounds from Doors" switch stored under "terminalDoorSound".
class FontSizePickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* doorSoundKey = "terminalDoorSound";

    FontSizePickerView(double fontSize, Defaults* defaults, QWidget* parent = nullptr);

    // Each new size, at once.
    std::function<void(double size)> onFontSizeChanged;

    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    QList<QPushButton*> presetButtons() const { return presets_; }
    QPushButton* smallerButton() const { return smaller_; }
    QPushButton* largerButton() const { return larger_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QCheckBox* doorSoundSwitch() const { return doorSound_; }

private:
    void choose(double size);
    void refresh();

    double fontSize_;
    QPointer<Defaults> defaults_;
    QList<QPushButton*> presets_;
    QPushButton* smaller_ = nullptr;
    QPushButton* larger_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QCheckBox* doorSound_ = nullptr;
};

} // namespace tavren

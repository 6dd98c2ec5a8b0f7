/*
 * Builds the font panel once and then keeps its label and preset colours in step with a single
 * current size. Preset and step clicks meet in choose, which stores the size, redraws and reports
 * it to the owner through a callback. The door-sound switch takes no part in this and goes
 * straight to the settings.
 */
#include "terminal/ui/FontSizePickerView.h"

#include "platform/Defaults.h"
#include "terminal/TerminalWindowText.h"
#include "terminal/ui/TerminalSymbols.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

FontSizePickerView::FontSizePickerView(double fontSize, Defaults* defaults, QWidget* parent)
    : QWidget(parent)
    , fontSize_(fontSize)
    , defaults_(defaults)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    auto* title = new QLabel(u"Terminal"_s);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    auto* presets = new QHBoxLayout;
    presets->setSpacing(12);
    for (double size : TerminalWindowText::fontPresets()) {
        auto* button = new QPushButton(u"Aa"_s);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(size);
        button->setFont(font);
        button->setProperty("presetSize", size);
        // The preset's size is captured by value, since the loop variable is gone when the click
        // comes; the step buttons read fontSize_ at click time instead.
        connect(button, &QPushButton::clicked, this, [this, size] { choose(size); });
        presets->addWidget(button);
        presets_.append(button);
    }
    layout->addLayout(presets);

    auto* steps = new QHBoxLayout;
    steps->addStretch();
    smaller_ = new QPushButton(symbolIcon(u"minus"_s), QString());
    smaller_->setAccessibleName(u"Smaller"_s);
    larger_ = new QPushButton(symbolIcon(u"plus"_s), QString());
    larger_->setAccessibleName(u"Larger"_s);
    sizeLabel_ = new QLabel;
    sizeLabel_->setAlignment(Qt::AlignCenter);
    sizeLabel_->setFixedWidth(50);
    sizeLabel_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    steps->addWidget(smaller_);
    steps->addWidget(sizeLabel_);
    steps->addWidget(larger_);
    steps->addStretch();
    layout->addLayout(steps);
    connect(smaller_, &QPushButton::clicked, this,
        [this] { choose(TerminalWindowText::smallerFontSize(fontSize_)); });
    connect(larger_, &QPushButton::clicked, this,
        [this] { choose(TerminalWindowText::largerFontSize(fontSize_)); });

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    doorSound_ = new QCheckBox(u"Play Sounds from Doors"_s);
    const QVariant stored = defaults_ ? defaults_->value(QLatin1String(doorSoundKey)) : QVariant();
    // Only a stored boolean is believed: a missing entry, no settings at all or a value of another
    // type, such as the text "false", shows the switch as on.
    doorSound_->setChecked(stored.typeId() == QMetaType::Bool ? stored.toBool() : true);
    // Connected after the initial setChecked, so opening the panel does not write the default into
    // the settings.
    connect(doorSound_, &QCheckBox::toggled, this, [this](bool on) {
        if (defaults_)
            defaults_->setValue(QLatin1String(doorSoundKey), on);
    });
    layout->addWidget(doorSound_);
    // Last, because it fills the label and colours the presets built above.
    refresh();
}

// Does not call onFontSizeChanged, so the owner can pass in a size changed elsewhere without
// getting it back as a user's choice.
void FontSizePickerView::setFontSize(double size)
{
    fontSize_ = size;
    refresh();
}

void FontSizePickerView::choose(double size)
{
    setFontSize(size);
    if (onFontSizeChanged)
        onFontSizeChanged(size);
}

void FontSizePickerView::refresh()
{
    sizeLabel_->setText(TerminalWindowText::fontSizeLabel(fontSize_));
    for (QPushButton* button : presets_) {
        const bool selected
            = TerminalWindowText::isPresetSelected(button->property("presetSize").toDouble(), fontSize_);
        button->setProperty("selected", selected);
        button->setStyleSheet(
            u"color: "_s + stateColor(selected ? u"accent"_s : u"secondary"_s).name() + u';');
    }
}

} // namespace tavren

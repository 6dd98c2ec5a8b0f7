#include "platform/ui/SegmentButton.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tavren {

SegmentButton::SegmentButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setCheckable(true);
    // Qt's accessibility names a checkable, auto-exclusive button a radio button; in a group the group
    // keeps the choice exclusive, and the flag lets the arrow keys reach every segment.
    setAutoExclusive(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

SegmentButton::SegmentButton(QWidget* parent)
    : SegmentButton(QString(), parent)
{
}

QPalette SegmentButton::chosenPalette(const QPalette& palette)
{
    QPalette chosen = palette;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        chosen.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
        chosen.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::HighlightedText));
    }
    return chosen;
}

void SegmentButton::keyPressEvent(QKeyEvent* event)
{
    // Qt moves between grouped buttons by where they stand, so in a row Up and Down would find nothing.
    const auto along = event->key() == Qt::Key_Up ? Qt::Key_Left
        : event->key() == Qt::Key_Down            ? Qt::Key_Right
                                                  : Qt::Key_unknown;
    if (along == Qt::Key_unknown || event->modifiers() != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    QKeyEvent moved(event->type(), along, event->modifiers(), event->text(), event->isAutoRepeat());
    QPushButton::keyPressEvent(&moved);
    event->setAccepted(moved.isAccepted());
}

void SegmentButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The palette is taken at each paint, so that a palette changed while the window is open is followed.
    if (isChecked())
        option.palette = chosenPalette(palette());
    painter.drawControl(QStyle::CE_PushButton, option);
}

QButtonGroup* groupSegments(std::initializer_list<SegmentButton*> segments, QObject* owner)
{
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (SegmentButton* segment : segments)
        group->addButton(segment);
    if (segments.size() > 0)
        (*segments.begin())->setChecked(true);
    return group;
}

} // namespace tavren

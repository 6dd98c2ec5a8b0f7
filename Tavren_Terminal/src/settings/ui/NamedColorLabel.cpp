#include "settings/ui/NamedColorLabel.h"

#include <QApplication>
#include <QEvent>

namespace tavren {

NamedColorLabel::NamedColorLabel(const QString& text, NamedColor colour, QWidget* parent)
    : QLabel(text, parent)
    , colour_(colour)
{
    watchParent();
    followPalette();
}

void NamedColorLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        watchParent();
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::PaletteChange)
        followPalette();
}

// The label's own text colour is set, so a change of the text colour alone around it would not reach it
// as a palette change of its own: the parent's change is the one that tells.
bool NamedColorLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && event->type() == QEvent::PaletteChange)
        followPalette();
    return QLabel::eventFilter(watched, event);
}

void NamedColorLabel::watchParent()
{
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = parentWidget();
    if (watched_)
        watched_->installEventFilter(this);
}

void NamedColorLabel::followPalette()
{
    // The palette the label would have without its own colour: the one it inherits.
    const QPalette around = watched_ ? watched_->palette() : QApplication::palette(this);
    const QColor wanted = namedColor(colour_, around);
    if (palette().color(QPalette::WindowText) == wanted)
        return;
    QPalette tinted = palette();
    tinted.setColor(QPalette::WindowText, wanted);
    setPalette(tinted);
}

} // namespace tavren

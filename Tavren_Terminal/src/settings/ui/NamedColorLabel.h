#pragma once

#include "platform/ui/NamedColor.h"

#include <QLabel>
#include <QPointer>

namespace tavren {

// A label whose text is in one of the named colours (secondary for footers, red for errors) of the palette
// it stands in, taken again whenever that palette changes: a window switched from light to dark while
// open shows it in the dark variant, not in the colour it was made with.
class NamedColorLabel : public QLabel {
    Q_OBJECT

public:
    NamedColorLabel(const QString& text, NamedColor colour, QWidget* parent = nullptr);

    NamedColor colour() const { return colour_; }
    // What the text is drawn in now.
    QColor textColor() const { return palette().color(QPalette::WindowText); }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchParent();
    void followPalette();

    NamedColor colour_;
    QPointer<QWidget> watched_;
};

} // namespace tavren

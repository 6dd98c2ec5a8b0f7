#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QPixmap>
#include <QString>

#include <optional>

namespace tavren {

// A symbol in fixed colours, one for each mode and state given, drawn (by `symbolPixmap`) only when it is
// first shown, at the size and pixel ratio asked for: a window's sidebar and header need a handful of their
// pictures for the first frame, not every colour at every ratio.  A mode or state without a colour of its
// own is answered as Qt's pixmap icons answer it: the other state, then the normal mode, then the other
// states; a picture taken from another mode gets the style's look for the mode asked for (greyed when
// disabled).
class SymbolIconEngine final : public QIconEngine {
public:
    struct Colour {
        QIcon::Mode mode = QIcon::Normal;
        QIcon::State state = QIcon::Off;
        QColor colour;
    };

    SymbolIconEngine(QString symbol, QList<Colour> colours);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QIconEngine* clone() const override;
    QString key() const override;

    // The icon over a new engine.
    static QIcon icon(const QString& symbol, QList<Colour> colours);

private:
    // The colour given for the nearest mode and state, and the mode it was given for.
    std::optional<Colour> nearest(QIcon::Mode mode, QIcon::State state) const;

    QString symbol_;
    QList<Colour> colours_;
    std::optional<bool> null_;
    QHash<QString, QPixmap> generated_;
};

} // namespace tavren

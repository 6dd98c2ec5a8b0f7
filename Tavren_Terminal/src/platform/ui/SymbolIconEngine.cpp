/*
 * Turns a symbol name and a list of colours by mode and state into pixmaps on demand. Both paint
 * and pixmap end in scaledPixmap, which picks a colour through nearest, has symbolPixmap draw the
 * symbol in it and may pass the result through styledIconPixmap. Only the styled pictures are kept
 * here, in generated_. The symbol and its colours are all that clone copies, so a copy starts with
 * an empty cache and works out isNull afresh.
 */
#include "platform/ui/SymbolIconEngine.h"

#include "platform/ui/IconPainting.h"
#include "platform/ui/Symbols.h"

#include <QGuiApplication>
#include <QPainter>

#include <utility>

namespace tavren {

namespace {

// A few sizes and modes are ever asked for; a palette change adds one set.
constexpr qsizetype generatedLimit = 32;

QIcon::State opposite(QIcon::State state)
{
    return state == QIcon::On ? QIcon::Off : QIcon::On;
}

// The order Qt's pixmap icons look for a picture of a mode and state they were not given.
QList<std::pair<QIcon::Mode, QIcon::State>> searchOrder(QIcon::Mode mode, QIcon::State state)
{
    const QIcon::State other = opposite(state);
    // Disabled and Selected try Normal and Active in both states before each other, so a disabled
    // icon takes a selected colour only when nothing else was given.
    if (mode == QIcon::Disabled || mode == QIcon::Selected) {
        const QIcon::Mode otherMode = mode == QIcon::Disabled ? QIcon::Selected : QIcon::Disabled;
        return { { mode, state }, { QIcon::Normal, state }, { QIcon::Active, state }, { mode, other },
            { QIcon::Normal, other }, { QIcon::Active, other }, { otherMode, state }, { otherMode, other } };
    }
    const QIcon::Mode otherMode = mode == QIcon::Normal ? QIcon::Active : QIcon::Normal;
    return { { mode, state }, { otherMode, state }, { mode, other }, { otherMode, other },
        { QIcon::Disabled, state }, { QIcon::Selected, state }, { QIcon::Disabled, other },
        { QIcon::Selected, other } };
}

} // namespace

SymbolIconEngine::SymbolIconEngine(QString symbol, QList<Colour> colours)
    : symbol_(std::move(symbol))
    , colours_(std::move(colours))
{
}

QIcon SymbolIconEngine::icon(const QString& symbol, QList<Colour> colours)
{
    return QIcon(new SymbolIconEngine(symbol, std::move(colours)));
}

std::optional<SymbolIconEngine::Colour> SymbolIconEngine::nearest(QIcon::Mode mode, QIcon::State state) const
{
    // With a single colour given for Normal and Off, a request for Disabled and On finds it at the
    // fifth try. Of two colours for the same mode and state, the first in the list wins.
    for (const auto& [tryMode, tryState] : searchOrder(mode, state)) {
        for (const Colour& colour : colours_)
            if (colour.mode == tryMode && colour.state == tryState)
                return colour;
    }
    return std::nullopt;
}

QPixmap SymbolIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

// `size` is in device pixels, as QIcon asks for it.
QPixmap SymbolIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    const std::optional<Colour> colour = nearest(mode, state);
    if (!colour || size.isEmpty())
        return {};
    const qreal ratio = scale > 0 ? scale : 1.0;
    // symbolPixmap multiplies by the ratio again, so it is divided out first: 32 by 40 at ratio 2
    // gives logical size 16 and a 32-pixel picture.
    const int logical = qMax(1, qRound(qMin(size.width(), size.height()) / ratio));
    const QPixmap picture = symbolPixmap(symbol_, logical, colour->colour, ratio);
    // A Normal request uses a borrowed colour as it is; the other modes need the style's look on
    // top.
    if (colour->mode == mode || mode == QIcon::Normal || picture.isNull())
        return picture;
    // The style paints with the palette, so the palette is part of the key and a changed one never
    // returns an old look.
    const QString key = QString::number(picture.cacheKey()) + u':' + QString::number(int(mode)) + u':'
        + QString::number(QGuiApplication::palette().cacheKey());
    if (const auto found = generated_.constFind(key); found != generated_.constEnd())
        return *found;
    if (generated_.size() >= generatedLimit)
        generated_.clear();
    return *generated_.insert(key, styledIconPixmap(mode, picture));
}

void SymbolIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = scaledPixmap(rect.size() * scale, mode, state, scale);
    drawPixmapCentred(*painter, rect, picture);
}

QSize SymbolIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = qMin(size.width(), size.height());
    return { side, side };
}

bool SymbolIconEngine::isNull()
{
    // Our own drawings are always there; anything else is drawn once to find out.
    if (!null_)
        null_ = colours_.isEmpty()
            || (!hasBundledSymbol(symbol_) && symbolPixmap(symbol_, 16, Qt::black).isNull());
    return *null_;
}

QIconEngine* SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(symbol_, colours_);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("SymbolIconEngine");
}

} // namespace tavren

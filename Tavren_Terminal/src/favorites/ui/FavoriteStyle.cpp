/*
 * Supplies the fonts, icons and small labels the favourites forms are built from. The font
 * functions copy the reference widget's font and change only weight or size, so the family stays
 * that of the surrounding form. The label builders create the label first and then style it from
 * its own font and palette. Both symbol labels go through iconLabel and differ only in the colour
 * the icon is asked for.
 */
#include "favorites/ui/FavoriteStyle.h"

#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>

namespace tavren {
namespace FavoriteStyle {

QIcon symbol(const QString& name)
{
    return symbolIcon(name, QGuiApplication::palette().color(QPalette::WindowText));
}

QFont headline(const QWidget& reference)
{
    QFont font = reference.font();
    font.setBold(true);
    return font;
}

QFont caption(const QWidget& reference)
{
    QFont font = reference.font();
    // A font sized in pixels reports a point size of -1, so it is left unscaled; a 10 pt font
    // becomes 8.5 pt.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

QFont title(const QWidget& reference)
{
    QFont font = reference.font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    return font;
}

void makeSecondary(QLabel& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label.setPalette(palette);
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(caption(*label));
    label->setWordWrap(true);
    makeSecondary(*label);
    return label;
}

QLabel* headlineLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(headline(*label));
    return label;
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

namespace {

QLabel* iconLabel(const QString& name, const QIcon& icon, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Without an icon the label stays blank but keeps its fixed square, so the text beside it does
    // not shift.
    if (!icon.isNull())
        label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    label->setObjectName(QStringLiteral("symbol:") + name);
    return label;
}

} // namespace

QLabel* symbolLabel(const QString& name, int size, QWidget* parent)
{
    return iconLabel(name, symbol(name), size, parent);
}

QLabel* symbolLabel(const QString& name, int size, const QColor& color, QWidget* parent)
{
    return iconLabel(name, symbolIcon(name, color), size, parent);
}

} // namespace FavoriteStyle
} // namespace tavren

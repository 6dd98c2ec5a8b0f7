/*
 * Asks the application style for a picture's look in an icon mode under the current palette,
 * keeping the picture when the style returns a null one.
 */
#include "platform/ui/StyledIconPixmap.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOption>

namespace tavren {

QPixmap styledIconPixmap(QIcon::Mode mode, const QPixmap& picture)
{
    QStyle* style = QApplication::style();
    if (!style)
        return picture;
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    const QPixmap styled = style->generatedIconPixmap(mode, picture, &option);
    return styled.isNull() ? picture : styled;
}

} // namespace tavren

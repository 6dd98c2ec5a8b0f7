#pragma once

#include <QColor>

#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace tavren {

// The look shared by the favourites window, its sheets and the editor: the symbols named as the design names
// them, mapped onto the desktop's icon theme, and the few text styles the forms use.
namespace FavoriteStyle {

// A theme icon standing for the symbol name; an empty icon when the theme has none.
QIcon symbol(const QString& name);

QFont headline(const QWidget& reference);
QFont caption(const QWidget& reference);
QFont title(const QWidget& reference);

// A caption-sized label in the secondary text colour, wrapping.
QLabel* captionLabel(const QString& text, QWidget* parent = nullptr);
// A bold label.
QLabel* headlineLabel(const QString& text, QWidget* parent = nullptr);
void makeSecondary(QLabel& label);
// A horizontal line between groups.
QWidget* divider(QWidget* parent = nullptr);
// The symbol drawn at the given size in a label.
QLabel* symbolLabel(const QString& name, int size, QWidget* parent = nullptr);
// The same in a colour of its own ("tinted blue", "in green").
QLabel* symbolLabel(const QString& name, int size, const QColor& color, QWidget* parent = nullptr);

} // namespace FavoriteStyle

} // namespace tavren

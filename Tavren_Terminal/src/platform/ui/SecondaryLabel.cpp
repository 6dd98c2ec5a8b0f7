/*
 * Builds a word-wrapping label whose text colour is mixed from its own palette when it is made.
 */
#include "platform/ui/SecondaryLabel.h"

#include "platform/ui/NamedColor.h"

#include <QLabel>

namespace tavren {

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    // The mix reads WindowText, so it is computed before that role is overwritten.
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette));
    label->setPalette(palette);
    return label;
}

} // namespace tavren

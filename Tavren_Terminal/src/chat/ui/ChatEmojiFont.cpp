/*
 * Copies the base font and puts the emoji family before its families, or before its single family
 * if it lists none.
 */
#include "chat/ui/ChatEmojiFont.h"

#include <QStringList>

namespace tavren {

QFont chatEmojiFont(const QFont& base)
{
    QFont font = base;
    QStringList families { QStringLiteral("Noto Color Emoji") };
    families.append(base.families().isEmpty() ? QStringList { base.family() } : base.families());
    font.setFamilies(families);
    return font;
}

} // namespace tavren

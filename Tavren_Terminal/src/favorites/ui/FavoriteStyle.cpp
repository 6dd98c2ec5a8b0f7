#include "favorites/ui/FavoriteStyle.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPalette>

namespace tavren {
namespace FavoriteStyle {

namespace {

const QHash<QString, QStringList>& themeNames()
{
    static const QHash<QString, QStringList> names {
        { "person.badge.key", { "dialog-password" } },
        { "person.badge.plus", { "contact-new", "list-add" } },
        { "bubble.left.and.bubble.right.fill", { "user-available", "system-users" } },
        { "envelope.fill", { "mail-unread", "mail-message-new" } },
        { "text.bubble.fill", { "accessories-text-editor", "text-x-generic" } },
        { "globe", { "network-workgroup", "applications-internet" } },
        { "plus", { "list-add" } },
        { "arrow.right.circle.fill", { "go-next" } },
        { "xmark", { "window-close" } },
        { "checkmark", { "object-select", "emblem-ok" } },
        { "eye", { "view-reveal-symbolic", "view-reveal" } },
        { "eye.slash", { "view-conceal-symbolic", "view-conceal" } },
        { "doc.on.doc", { "edit-copy" } },
        { "exclamationmark.shield.fill", { "dialog-warning" } },
        { "lock.shield", { "security-high" } },
        { "terminal", { "utilities-terminal" } },
        { "server.rack", { "network-server" } },
        { "sparkle", { "starred", "emblem-favorite" } },
        { "key.fill", { "dialog-password" } },
        { "gearshape", { "preferences-system", "emblem-system" } },
        { "checkmark.circle.fill", { "emblem-ok", "object-select" } },
        { "arrow.clockwise", { "view-refresh" } },
        { "pencil", { "document-properties", "accessories-text-editor" } },
        { "trash", { "edit-delete" } },
        { "gamecontroller", { "applications-games" } },
        { "person.3", { "system-users" } },
    };
    return names;
}

} // namespace

QIcon symbol(const QString& name)
{
    static const bool fallbackSet = [] {
        // Without a desktop session Qt knows no theme; the Adwaita set ships with Qt's own dependencies.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    for (const QString& each : themeNames().value(name)) {
        if (QIcon::hasThemeIcon(each))
            return QIcon::fromTheme(each);
    }
    return {};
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

QLabel* symbolLabel(const QString& name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const QIcon icon = symbol(name);
    if (!icon.isNull())
        label->setPixmap(icon.pixmap(size, size));
    label->setFixedSize(size, size);
    label->setObjectName(QStringLiteral("symbol:") + name);
    return label;
}

} // namespace FavoriteStyle
} // namespace tavren

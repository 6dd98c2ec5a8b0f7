#include "platform/ui/Symbols.h"

#include "platform/ui/TintedIconEngine.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

const QHash<QString, QStringList>& themeNames()
{
    static const QHash<QString, QStringList> names {
        // The mail composer.
        { u"film"_s, { u"video-x-generic"_s } },
        { u"music.note"_s, { u"audio-x-generic"_s } },
        { u"doc.zipper"_s, { u"package-x-generic"_s } },
        { u"paperclip"_s, { u"mail-attachment"_s } },
        { u"paperplane.fill"_s, { u"mail-send"_s } },
        { u"text.quote"_s, { u"format-text-plain"_s, u"text-x-generic"_s } },
        { u"bold.italic.underline"_s, { u"format-text-bold"_s } },
        { u"xmark.circle.fill"_s, { u"edit-clear"_s, u"window-close"_s } },
        { u"person"_s, { u"avatar-default"_s, u"user-identity"_s } },
        // The mail reader.
        { u"arrow.right"_s, { u"go-next"_s } },
        { u"sun.max"_s, { u"weather-clear"_s } },
        { u"moon"_s, { u"weather-clear-night"_s } },
        { u"waveform"_s, { u"audio-x-generic"_s } },
        { u"arrowshape.turn.up.left.2"_s, { u"mail-reply-all"_s } },
        { u"arrowshape.turn.up.right"_s, { u"mail-forward"_s } },
        // The favourites window and its sheets.
        { u"person.badge.key"_s, { u"dialog-password"_s } },
        { u"person.badge.plus"_s, { u"contact-new-symbolic"_s, u"contact-new"_s, u"list-add"_s } },
        { u"envelope.fill"_s, { u"mail-unread"_s, u"mail-message-new"_s } },
        { u"text.bubble.fill"_s, { u"accessories-text-editor"_s, u"text-x-generic"_s } },
        { u"globe"_s, { u"network-workgroup"_s, u"applications-internet"_s } },
        { u"arrow.right.circle.fill"_s, { u"go-next"_s } },
        { u"xmark"_s, { u"window-close"_s } },
        { u"checkmark"_s, { u"object-select"_s, u"emblem-ok"_s } },
        { u"eye"_s, { u"view-reveal-symbolic"_s, u"view-reveal"_s } },
        { u"eye.slash"_s, { u"view-conceal-symbolic"_s, u"view-conceal"_s } },
        { u"doc.on.doc"_s, { u"edit-copy"_s } },
        { u"exclamationmark.shield.fill"_s, { u"dialog-warning"_s } },
        // The settings window.
        { u"checkmark.shield.fill"_s, { u"security-high"_s, u"emblem-ok"_s } },
        { u"info.circle"_s, { u"help-about"_s, u"dialog-information"_s } },
        { u"desktopcomputer"_s, { u"computer"_s } },
        { u"lock.shield"_s, { u"security-high"_s } },
        { u"terminal"_s, { u"utilities-terminal"_s } },
        { u"server.rack"_s, { u"network-server"_s } },
        { u"sparkle"_s, { u"starred"_s, u"emblem-favorite"_s } },
        { u"key.fill"_s, { u"dialog-password"_s } },
        { u"gearshape"_s, { u"preferences-system"_s, u"emblem-system"_s } },
        { u"checkmark.circle.fill"_s, { u"emblem-ok"_s, u"object-select"_s } },
        { u"arrow.clockwise"_s, { u"view-refresh"_s } },
        { u"pencil"_s, { u"document-properties"_s, u"accessories-text-editor"_s } },
        { u"trash"_s, { u"edit-delete"_s } },
        { u"gamecontroller"_s, { u"applications-games"_s } },
        { u"person.3"_s, { u"system-users"_s } },
        // The terminal window.
        { u"bubble.left.and.bubble.right"_s, { u"user-available"_s } },
        { u"bubble.left.and.bubble.right.fill"_s, { u"user-available"_s, u"system-users"_s } },
        { u"envelope"_s, { u"mail-unread"_s } },
        { u"envelope.badge.fill"_s, { u"mail-message-new"_s } },
        { u"arrow.up.arrow.down.circle"_s, { u"network-transmit-receive"_s } },
        { u"arrow.up.arrow.down.circle.fill"_s, { u"network-transmit-receive"_s } },
        { u"bolt.slash.fill"_s, { u"network-offline"_s } },
        { u"bolt.fill"_s, { u"network-wired"_s } },
        { u"arrow.down.circle.fill"_s, { u"go-down"_s } },
        { u"arrow.up.circle.fill"_s, { u"go-up"_s } },
        { u"minus"_s, { u"list-remove"_s } },
        { u"plus"_s, { u"list-add"_s } },
        // The menus; the font-size button of the terminal window shares the first.
        { u"textformat.size"_s, { u"zoom-original"_s, u"format-text-bold"_s } },
        { u"textformat.size.larger"_s, { u"zoom-in"_s } },
        { u"textformat.size.smaller"_s, { u"zoom-out"_s } },
        { u"doc.plaintext"_s, { u"text-x-generic"_s } },
        // The home window.
        { u"bell.slash.fill"_s, { u"notifications-disabled-symbolic"_s } },
        { u"bell.slash"_s, { u"notifications-disabled-symbolic"_s } },
        { u"chevron.right"_s, { u"go-next-symbolic"_s } },
        { u"ellipsis"_s, { u"view-more-symbolic"_s } },
        { u"arrow.up"_s, { u"go-up-symbolic"_s } },
        { u"arrow.down"_s, { u"go-down-symbolic"_s } },
        // The chat window: file faces, cards, hover buttons and menus.
        { u"photo"_s, { u"image-x-generic"_s } },
        { u"doc"_s, { u"x-office-document"_s, u"text-x-generic"_s } },
        { u"doc.richtext"_s, { u"application-pdf"_s, u"x-office-document"_s } },
        { u"archivebox"_s, { u"package-x-generic"_s, u"application-x-archive"_s } },
        { u"rectangle.on.rectangle.angled"_s, {} },
        { u"arrow.down.circle"_s, { u"folder-download"_s, u"go-down"_s } },
        { u"bell"_s, { u"preferences-system-notifications"_s } },
        { u"bell.fill"_s, { u"preferences-system-notifications"_s } },
        { u"plus.circle.fill"_s, { u"list-add"_s } },
        { u"arrow.up.circle.fill"_s, { u"go-up"_s } },
        { u"face.smiling"_s, { u"face-smile"_s } },
        { u"arrowshape.turn.up.left"_s, { u"mail-reply-sender"_s } },
        { u"square.and.pencil"_s, { u"mail-message-new"_s, u"document-new"_s } },
        { u"hand.raised"_s, {} },
        { u"exclamationmark.bubble"_s, { u"dialog-warning"_s } },
        { u"person.crop.circle"_s, { u"avatar-default"_s } },
        // The community guidelines.
        { u"person.crop.circle.badge.xmark"_s, { u"user-offline-symbolic"_s } },
        { u"flag"_s, { u"emblem-important-symbolic"_s } },
        // The boards tab.
        { u"chevron.left"_s, { u"go-previous-symbolic"_s } },
        { u"list.bullet"_s, { u"view-list-symbolic"_s } },
        // The sign-up sheet.
        { u"exclamationmark.triangle"_s, { u"dialog-warning-symbolic"_s, u"dialog-warning"_s } },
        { u"antenna.radiowaves.left.and.right"_s, { u"network-wireless-symbolic"_s, u"network-wireless"_s } },
        { u"hourglass"_s, { u"content-loading-symbolic"_s, u"appointment-soon"_s } },
        { u"checkmark.seal.fill"_s, { u"emblem-ok-symbolic"_s, u"object-select-symbolic"_s } },
        { u"terminal.fill"_s, { u"utilities-terminal-symbolic"_s, u"utilities-terminal"_s } },
        // The forums window.
        { u"exclamationmark.triangle.fill"_s, { u"dialog-warning-symbolic"_s, u"dialog-warning"_s } },
        { u"lock"_s, { u"changes-prevent-symbolic"_s, u"system-lock-screen"_s } },
        { u"text.bubble"_s, { u"user-available-symbolic"_s, u"user-available"_s } },
        { u"arrow.triangle.2.circlepath"_s, { u"view-refresh-symbolic"_s, u"view-refresh"_s } },
        { u"envelope.open"_s, { u"mail-read-symbolic"_s, u"mail-read"_s } },
        { u"bubble.left"_s, { u"mail-message-new-symbolic"_s, u"user-available"_s } },
        // Alerts, by their kind.
        { u"info.circle.fill"_s, { u"dialog-information-symbolic"_s } },
        { u"questionmark.circle.fill"_s, { u"dialog-question-symbolic"_s } },
        { u"exclamationmark.octagon.fill"_s, { u"dialog-error-symbolic"_s } },
        // The chat window's frame and its picture preview.
        { u"person.2"_s, { u"system-users"_s, u"user-available"_s } },
        { u"person.2.fill"_s, { u"system-users"_s, u"user-available"_s } },
        // The games tab.
        { u"chevron.down"_s, {} },
        // The SSH key settings and the import sheet.
        { u"key.horizontal"_s, { u"dialog-password"_s } },
        { u"square.and.arrow.down"_s, { u"document-import"_s, u"document-open"_s } },
        { u"square.and.arrow.up"_s, { u"document-save-as"_s, u"document-save"_s } },
        { u"folder"_s, { u"folder"_s } },
        // The mail window's advanced search and import.
        { u"line.3.horizontal.decrease.circle"_s, { u"view-filter"_s } },
        { u"xmark.circle"_s, { u"process-stop"_s, u"dialog-cancel"_s } },
        // The software update window and the symbols release notes name most.
        { u"checkmark.circle"_s, { u"emblem-ok"_s, u"object-select"_s } },
        { u"star"_s, { u"starred"_s } },
        { u"star.fill"_s, { u"starred"_s } },
        // The mail rows' menus, hover buttons and move destinations.
        { u"envelope.badge"_s, { u"mail-unread-symbolic"_s, u"mail-unread"_s } },
        { u"xmark.bin"_s, { u"mail-mark-junk-symbolic"_s, u"mail-mark-junk"_s } },
        { u"ellipsis.circle"_s, { u"view-more-symbolic"_s } },
    };
    return names;
}

void useAdwaitaWithoutDesktop()
{
    static const bool done = [] {
        // Without a desktop session Qt knows no theme; the Adwaita set ships with Qt's own dependencies.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor"_L1)
            QIcon::setFallbackThemeName(u"Adwaita"_s);
        return true;
    }();
    Q_UNUSED(done);
}

QString bundledPath(const QString& symbol)
{
    return u":/symbols/"_s + symbol + u".svg"_s;
}

QIcon themeIcon(const QString& symbol)
{
    useAdwaitaWithoutDesktop();
    for (const QString& name : themeNames().value(symbol)) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

// Whether the theme icon found for the symbol is a one-colour ("-symbolic") one, which themes draw dark
// whatever the palette.
bool isSymbolicThemeIcon(const QString& symbol)
{
    for (const QString& name : themeNames().value(symbol)) {
        if (QIcon::hasThemeIcon(name))
            return name.endsWith(u"-symbolic"_s);
    }
    return false;
}

// Fills the shape of what was drawn with one colour.
void tint(QPixmap& pixmap, const QColor& color)
{
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), pixmap.size()), color);
}

// Each bundled drawing parsed once and kept for the process: a window's buttons ask for the same few
// symbols in several sizes and colours, and parsing the file was a third of each drawing's cost.  Pixmaps
// are made on the main thread only, so the table is too.
QSvgRenderer& bundledRenderer(const QString& symbol)
{
    static auto* const renderers = new QHash<QString, std::shared_ptr<QSvgRenderer>>;
    auto found = renderers->find(symbol);
    if (found == renderers->end())
        found = renderers->insert(symbol, std::make_shared<QSvgRenderer>(bundledPath(symbol)));
    return **found;
}

QPixmap bundledPixmap(const QString& symbol, int pixels, const QColor& color)
{
    QSvgRenderer& renderer = bundledRenderer(symbol);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    tint(pixmap, color);
    return pixmap;
}

// A bundled symbol's pixmap is the same for the same size and colour, so it is drawn once and then taken from
// Qt's pixmap cache.
QPixmap cachedBundledPixmap(const QString& symbol, int pixels, const QColor& color, qreal devicePixelRatio)
{
    const QString key = u"tavren-symbol/"_s + symbol + u'/' + QString::number(pixels) + u'/'
        + QString::number(color.rgba(), 16) + u'/' + QString::number(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = bundledPixmap(symbol, pixels, color);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// A letter in a circle: enough to tell buttons apart where nothing else stands for the symbol.
QPixmap letterPixmap(const QString& symbol, int pixels, const QColor& color)
{
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = pixels / 32.0;
    painter.scale(scale, scale);
    painter.setPen(QPen(color, 2));
    if (symbol.endsWith(u".fill"_s))
        painter.setBrush(color);
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    QFont font = painter.font();
    font.setPixelSize(16);
    font.setBold(true);
    painter.setFont(font);
    QString glyph = symbol.left(1).toUpper();
    const std::pair<QString, QString> glyphs[]
        = { { u"arrow.up.arrow.down"_s, u"⇅"_s }, { u"arrow.down"_s, u"↓"_s }, { u"arrow.up"_s, u"↑"_s },
              { u"bolt"_s, u"↯"_s }, { u"textformat"_s, u"A"_s }, { u"bubble"_s, u"…"_s },
              { u"envelope"_s, u"✉"_s }, { u"minus"_s, u"−"_s }, { u"plus"_s, u"+"_s } };
    for (const auto& [prefix, each] : glyphs) {
        if (symbol.startsWith(prefix)) {
            glyph = each;
            break;
        }
    }
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return pixmap;
}

} // namespace

QStringList symbolThemeNames(const QString& symbol)
{
    return themeNames().value(symbol);
}

QStringList knownSymbols()
{
    QStringList names = themeNames().keys();
    names.sort();
    return names;
}

bool hasBundledSymbol(const QString& symbol)
{
    return QFile::exists(bundledPath(symbol));
}

QIcon symbolIcon(const QString& symbol, const std::optional<QColor>& color)
{
    // Our own drawing first: a theme's full-colour legacy icon (a coloured folder among outlines) would
    // stand out in a toolbar, and flattened to one colour it would be a silhouette.
    if (hasBundledSymbol(symbol))
        return QIcon(new TintedIconEngine(
            [symbol](int pixels) { return bundledPixmap(symbol, pixels, Qt::black); }, color));
    const QIcon theme = themeIcon(symbol);
    if (theme.isNull())
        return QIcon(new TintedIconEngine(
            [symbol](int pixels) { return letterPixmap(symbol, pixels, Qt::black); }, color));
    // A full-colour theme icon keeps its colours unless a colour was asked for.
    if (!isSymbolicThemeIcon(symbol) && !color)
        return theme;
    return QIcon(new TintedIconEngine([theme](int pixels) { return theme.pixmap(pixels, pixels); }, color));
}

QPixmap symbolPixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap;
    // Our own drawing first here: a one-colour theme icon and ours look alike, but a full-colour theme icon
    // flattened to one colour would not.
    if (hasBundledSymbol(symbol))
        return cachedBundledPixmap(symbol, pixels, color, devicePixelRatio);
    if (const QIcon icon = themeIcon(symbol); !icon.isNull()) {
        pixmap = icon.pixmap(QSize(pixels, pixels))
                     .scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        tint(pixmap, color);
    } else {
        pixmap = letterPixmap(symbol, pixels, color);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace tavren

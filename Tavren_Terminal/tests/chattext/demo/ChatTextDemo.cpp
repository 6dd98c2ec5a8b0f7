// A small window for a person to look at chat text and avatars: a sample conversation's bodies drawn
// through the chat rich text, every built-in avatar, and the chat text box; beside them the chat window's
// pieces: attachment cards in each face, link-preview cards, hover buttons, the reaction emoji, day labels,
// the mute items and the new-message sheet, all inside a drop area.  Clicked links, picks and drops are
// printed, not acted on.  Usage: tavren-chat-text-demo [--screenshot OUT.png]
#include "chat/AttachmentThumbnails.h"
#include "chat/ChatDayLabel.h"
#include "chat/ChatNotifyPrefs.h"
#include "chat/ChatReactions.h"
#include "chat/ChatSession.h"
#include "chat/LinkPreviewPictures.h"
#include "chat/ThumbnailCache.h"
#include "chat/ui/AttachmentCardView.h"
#include "chat/ui/ChatBlocksView.h"
#include "chat/ui/ChatEmojiFont.h"
#include "chat/ui/ChatTextView.h"
#include "chat/ui/DropReceivingView.h"
#include "chat/ui/HoverButton.h"
#include "chat/ui/LinkPreviewCardView.h"
#include "chat/ui/NewMessageSheet.h"
#include "chat/ui/PixelAvatar.h"
#include "chat/ui/UserAvatar.h"
#include "platform/ui/NamedColor.h"
#include "transfers/FileTransferManager.h"

#include <QApplication>
#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

using namespace tavren;

namespace {

// One row of the sample conversation. The pointers refer to string literals, read as UTF-8 for the
// name and the body. A null avatar means that none was chosen, which gives the circle with
// initials.
struct SampleLine {
    const char* name;
    const char* avatar;
    bool isBot;
    const char* body;
};

// Between them the bodies hold bare addresses, bold, italic, struck-out and code text, a quoted
// line, a mail address, labelled links with web, tavren and file addresses, and a blank line
// before an indented one. An entry added here gets its own row in the window.
const SampleLine conversation[] = {
    { "sysop", "knight", false,
        "Welcome to **Tavren**! Rules are at https://example.com/rules and the wiki is www.example.org." },
    { "Dark Mage", "mage", false, "Anyone tried `make -j3` on the new build? It takes *ages* here." },
    { "pixel", nullptr, false,
        "> Anyone tried `make -j3` on the new build?\nYes, use [`ccache`](https://ccache.dev) and it "
        "flies." },
    { "helper", nullptr, true,
        "Type `/help` for commands. Mail addresses like sysop@example.com are not links." },
    { "ranger", "ranger", false,
        "~~Door games tonight~~ moved to *Friday*, see [the calendar](tavren://chat/events)." },
    { "rogue", "rogue", false,
        "Careful: [this](file:///etc/passwd) is shown as plain text, not a link.\nSecond line\n\n  "
        "indented" },
};

// Paints a sky with a hill and returns it as PNG bytes, the form in which the thumbnail cache is
// filled below. The ellipse is centred on the bottom edge, so only its upper half shows: at 800 ×
// 450 its centre is (266, 450) and its height radius 150, so the hill reaches up to row 300.
QByteArray samplePicture(QSize size)
{
    // A new QImage has undefined contents; the gradient covers the whole rectangle, so no separate
    // fill is needed.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x2B, 0x5F, 0xA8));
    sky.setColorAt(1, QColor(0xF2, 0xA6, 0x5A));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0x1E, 0x3A, 0x2A));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(size.width() / 3, size.height()), size.width() / 2, size.height() / 3);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Makes an attachment message with the file name as its body. The name goes into the address as it
// is, so a name with # or ? would cut the path short. Without a size, the card has to do without
// that figure.
ClientChatMessage attachmentMessage(const QString& name, std::optional<qint64> size, bool withURL = true)
{
    // Counts on over all calls, so each message gets its own id, the first being 901.
    static qint64 next = 900;
    ClientChatMessage message;
    message.id = QUuid::createUuid();
    message.type = QStringLiteral("attachment");
    message.username = QStringLiteral("pixel");
    message.body = name;
    message.dbMessageId = ++next;
    // Port 1 of the loopback address: nothing answers, so a picture not in the cache fails to the file face.
    if (withURL)
        message.attachmentURL = QUrl(QStringLiteral("http://127.0.0.1:1/files/") + name);
    message.attachmentSize = size;
    return message;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Builds the right-hand column and returns it without a parent; the scroll area it is put into
// takes ownership. The widgets added to its layouts become children of the panel. The four objects
// passed in stay the caller's and are handed on to the cards and the sheet.
QWidget* piecesPanel(FileTransferManager* manager, AttachmentThumbnails* thumbnails,
    LinkPreviewPictures* pictures, ChatSession* session)
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setSpacing(8);

    column->addWidget(caption(QStringLiteral("Attachment cards")));
    const ClientChatMessage loaded = attachmentMessage(QStringLiteral("sunset.png"), 48213);
    // Stored under the message's own key before its card is made, so the card can show the picture
    // although nothing answers at its address.
    ThumbnailCache::shared().insert(thumbnailCacheKey(loaded), samplePicture(QSize(800, 450)));
    AttachmentCardActions actions;
    actions.onPreview = [](const QByteArray& bytes, const QString& name) {
        // The size type of QByteArray differs between platforms and Qt versions, so it is cast to
        // what %lld expects.
        std::printf("preview %s (%lld bytes)\n", qPrintable(name), static_cast<long long>(bytes.size()));
    };
    actions.onReport = [] { std::printf("report\n"); };
    actions.onBlock = [] { std::printf("block\n"); };
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(new AttachmentCardView(loaded, manager, thumbnails, 12, actions), 0, Qt::AlignTop);
    // Loading: a picture whose fetch never starts (no card shown for it asks); its face is drawn as such.
    pictureRow->addWidget(
        new AttachmentCardView(attachmentMessage(QStringLiteral("loading.jpg"), 1), nullptr, nullptr, 12, {}),
        0, Qt::AlignTop);
    pictureRow->addStretch(1);
    column->addLayout(pictureRow);
    // The sizes sit at the edges of the units: 1572864 is 1.5 × 1024 × 1024, 1048575 is one byte
    // short of 1024 × 1024, 1023 one short of 1024, and 24576 is 24 × 1024.
    const std::pair<const char*, std::optional<qint64>> files[]
        = { { "manual.pdf", 1572864 }, { "release.tar.gz", 1048575 }, { "notes.txt", 1023 },
              { "welcome.ans", 24576 }, { "README", std::nullopt } };
    // The entry without a size also gets no address, since has_value() is passed as withURL;
    // README so shows the card with both missing.
    for (const auto& [name, size] : files)
        column->addWidget(
            new AttachmentCardView(attachmentMessage(QString::fromLatin1(name), size, size.has_value()),
                manager, thumbnails, 12, actions));

    column->addWidget(caption(QStringLiteral("Link previews")));
    const ClientLinkPreview full { QUuid::createUuid(), QStringLiteral("https://example.com/rules"),
        QStringLiteral("House rules of the Tavren board"),
        QStringLiteral("Be kind, stay on topic, and keep door-game spoilers in #games. Moderators may mute "
                       "anyone who floods the lobby."),
        QStringLiteral("example.com"), std::nullopt, QStringLiteral("sysop") };
    // The other extreme: only an id and an address, to show what the card does when every optional
    // part is missing.
    const ClientLinkPreview bare { QUuid::createUuid(), QStringLiteral("https://example.org"), std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt };
    for (const ClientLinkPreview& preview : { full, bare }) {
        auto* card = new LinkPreviewCardView(preview, pictures, 12);
        // The handler captures nothing, so it needs no context object; the connection ends when
        // the card is destroyed.
        QObject::connect(card, &LinkPreviewCardView::openInBrowser,
            [](const QUrl& url) { std::printf("open in browser: %s\n", qPrintable(url.toString())); });
        column->addWidget(card);
    }

    column->addWidget(caption(QStringLiteral("Hover buttons and reactions")));
    auto* hover = new QHBoxLayout;
    // These buttons are only for looking at and have no click handler; the tooltip tells which
    // name belongs to which emoji.
    for (const QString& name : chatQuickReactionNames()) {
        auto* button = new QPushButton(chatReactionEmoji(name));
        button->setFlat(true);
        button->setFont(chatEmojiFont(button->font()));
        button->setToolTip(name);
        hover->addWidget(button);
    }
    for (const char* symbol :
        { "face.smiling", "arrowshape.turn.up.left", "pencil", "trash", "ellipsis", "bell", "bell.slash" })
        hover->addWidget(new HoverButton(QString::fromLatin1(symbol), 16));
    hover->addStretch(1);
    column->addLayout(hover);
    QStringList emoji;
    for (const QString& name : chatReactionNames())
        emoji << chatReactionEmoji(name);
    auto* reactions = new QLabel(emoji.join(QLatin1Char(' ')));
    QFont reactionFont = chatEmojiFont(reactions->font());
    // The factor applies to a size in points, so the label's font has to be one that is sized that
    // way.
    reactionFont.setPointSizeF(reactionFont.pointSizeF() * 1.4);
    reactions->setFont(reactionFont);
    column->addWidget(reactions);

    column->addWidget(caption(QStringLiteral("Day labels and mute items")));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList days;
    // Today, yesterday, a day earlier in the week and one a year back, to bring out the different
    // forms of the label. All four are counted from one reading of the clock.
    for (const QDateTime& when : { now, now.addDays(-1), now.addDays(-3), now.addYears(-1) })
        days << chatDaySeparatorLabel(when);
    column->addWidget(new QLabel(days.join(QStringLiteral("  ·  "))));
    QStringList mutes;
    // Each line sets the label of an item beside the command it would give for #lobby; the command
    // is only shown as text.
    for (const ChatMuteItem& item : chatMuteItems())
        mutes << item.label + QStringLiteral(" → ") + muteCommand(QStringLiteral("#lobby"), item.duration);
    column->addWidget(new QLabel(mutes.join(QLatin1Char('\n'))));

    column->addWidget(caption(QStringLiteral("New message sheet")));
    auto* sheet = new NewMessageSheet(
        session, [](const QString& name) { std::printf("direct message to %s\n", qPrintable(name)); });
    // Makes the sheet an ordinary child widget, so that it is drawn inside the column and not as a
    // window of its own.
    sheet->setWindowFlags(Qt::Widget);
    column->addWidget(sheet);
    column->addStretch(1);
    return panel;
}

} // namespace

// Builds the window in two halves: the conversation, the avatars and the text box on the left, the
// other pieces on the right. The session is filled before the right half is built, because the
// new-message sheet there is given that session. With a screenshot path the program saves a
// picture of the window and ends by itself; otherwise it runs until the window is closed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString screenshot;
    // Looked at after QApplication is made, which removes the options it knows from argc and argv.
    // Any other count or first argument is ignored and the window opens as usual.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--screenshot"))
        screenshot = QString::fromLocal8Bit(argv[2]);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Chat text and avatars"));
    auto* sides = new QHBoxLayout(&window);
    auto* textSide = new QWidget;
    auto* outer = new QVBoxLayout(textSide);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The content already has its layout here; QScrollArea does not show a widget whose layout is
    // set only after this call. The rows can still be added later.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Static, so it is destroyed after everything local to main, including the views that show its
    // bodies.
    static ChatRichTextCache cache;
    const QPalette palette = window.palette();
    // Read from the palette once, before the rows are built, and used for all the bodies.
    const ChatTextColours colours { palette.color(QPalette::Text), palette.color(QPalette::PlaceholderText),
        palette.color(QPalette::Highlight) };
    for (const SampleLine& line : conversation) {
        auto* row = new QHBoxLayout;
        row->setAlignment(Qt::AlignTop);
        const std::optional<QString> avatar
            = line.avatar ? std::optional<QString>(QString::fromLatin1(line.avatar)) : std::nullopt;
        row->addWidget(new UserAvatar(QString::fromUtf8(line.name), 36, line.isBot, avatar), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        // The label holds markup, so the name is escaped; otherwise a < in it would be read as the
        // start of a tag.
        auto* name
            = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromUtf8(line.name).toHtmlEscaped()));
        text->addWidget(name);
        auto* body
            = new ChatBlocksView(cache.body(QString::fromUtf8(line.body), false, window.font(), colours));
        QObject::connect(body, &ChatBlocksView::openInBrowser,
            [](const QUrl& url) { std::printf("open in browser: %s\n", qPrintable(url.toString())); });
        QObject::connect(body, &ChatBlocksView::openInApplication, [](const QUrl& url) {
            std::printf("open in the application: %s\n", qPrintable(url.toString()));
        });
        text->addWidget(body);
        // The stretch gives the text all the width that the avatar leaves.
        row->addLayout(text, 1);
        column->addLayout(row);
    }

    auto* grid = new QGridLayout;
    constexpr int perRow = 12;
    int index = 0;
    for (const PixelSprite& sprite : PixelSprite::all()) {
        auto* avatar = new PixelAvatar(sprite, 36);
        avatar->setToolTip(QString::fromStdString(sprite.name));
        // Fills row by row: sprite 13, counted from 0, lands in row 1, column 1.
        grid->addWidget(avatar, index / perRow, index % perRow);
        ++index;
    }
    column->addLayout(grid);
    column->addStretch(1);

    auto* box = new ChatTextView(13);
    box->setFixedHeight(33);
    // The text is printed before the box is emptied. The handler belongs to the box whose pointer
    // it holds, so the pointer is good whenever the handler is called.
    box->onSubmit = [box] {
        std::printf("send: %s\n", qPrintable(box->text()));
        box->setText(QString());
    };
    box->onPasteImage = [](const QByteArray& data, const QString& extension) {
        std::printf("pasted a picture: %lld bytes of %s\n", static_cast<long long>(data.size()),
            qPrintable(extension));
    };
    // Lets the box grow and shrink with its text from the starting height of 33. Rounding up keeps
    // a fraction from being cut off: a wanted 50.2 gives 51.
    QObject::connect(
        box, &ChatTextView::heightWanted, box, [box](double h) { box->setFixedHeight(qCeil(h)); });
    outer->addWidget(box);
    box->setFocusRequest(1);

    FileTransferManager manager;
    // The same host as in the addresses made by attachmentMessage().
    manager.setConnectedHost(QStringLiteral("127.0.0.1"));
    AttachmentThumbnails thumbnails(&manager);
    LinkPreviewPictures pictures(QStringLiteral("127.0.0.1"));
    Favorite board;
    board.id = QUuid::createUuid();
    board.name = QStringLiteral("Tavren");
    board.host = QStringLiteral("bbs.example");
    board.port = 2323;
    ChatSession session(board, QStringLiteral("alice"), QString());
    // Turns names into the form both events below use: an array of objects with one "name" each.
    const auto people = [](const QStringList& names) {
        QJsonArray list;
        for (const QString& name : names)
            list.append(QJsonObject { { QStringLiteral("name"), name } });
        return list;
    };
    // The session's people come from two events passed in by hand, in the place of a server's.
    // This first one lists two users and gives a picture for sysop only.
    session.handleChatEvent({ { QStringLiteral("type"), QStringLiteral("userList") },
        { QStringLiteral("users"), people({ QStringLiteral("sysop"), QStringLiteral("ranger") }) },
        { QStringLiteral("avatars"),
            QJsonObject { { QStringLiteral("sysop"), QStringLiteral("knight") } } } });
    // The directory repeats sysop and ranger and adds Dark Mage and rogue, who are not in the user
    // list, so the sheet has both kinds of people to deal with.
    session.handleChatEvent({ { QStringLiteral("type"), QStringLiteral("directory") },
        { QStringLiteral("users"),
            people({ QStringLiteral("Dark Mage"), QStringLiteral("ranger"), QStringLiteral("rogue"),
                QStringLiteral("sysop") }) } });

    auto* piecesScroll = new QScrollArea;
    piecesScroll->setWidgetResizable(true);
    piecesScroll->setWidget(piecesPanel(&manager, &thumbnails, &pictures, &session));
    // Wraps the whole scroll area, so a file can be dropped anywhere on the right half.
    auto* piecesSide = new DropReceivingView(
        piecesScroll, [](const QString& path) { std::printf("dropped: %s\n", qPrintable(path)); });
    QObject::connect(piecesSide, &DropReceivingView::dropTargetedChanged, piecesSide, [piecesSide](bool on) {
        // The chat window's 2-point accent border while a drag hovers.
        piecesSide->setStyleSheet(on ? QStringLiteral("DropReceivingView { border: 2px solid %1; }")
                                           .arg(namedColor(NamedColor::accent, piecesSide->palette()).name())
                                     : QString());
    });
    // Equal stretch factors divide the width evenly between the two sides.
    sides->addWidget(textSide, 1);
    sides->addWidget(piecesSide, 1);

    window.resize(1240, 900);
    window.show();
    if (!screenshot.isEmpty()) {
        // Long enough for the pictures to be decoded off the main thread.
        QTimer::singleShot(800, &window, [&] {
            // Runs inside exec(), while the locals captured by reference are still alive. The
            // picture is saved first; quit() then makes exec() return and the program end.
            window.grab().save(screenshot);
            app.quit();
        });
    }
    return app.exec();
}

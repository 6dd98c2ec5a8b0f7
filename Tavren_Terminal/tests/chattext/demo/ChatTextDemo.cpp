// A small window for a person to look at chat text and avatars: a sample conversation's bodies drawn
// through the chat rich text, every built-in avatar, and the chat text box.  Clicked links are printed,
// not opened.  Usage: tavren-chat-text-demo [--screenshot OUT.png]
#include "chat/ui/ChatBlocksView.h"
#include "chat/ui/ChatTextView.h"
#include "chat/ui/PixelAvatar.h"
#include "chat/ui/UserAvatar.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

using namespace tavren;

namespace {

struct SampleLine {
    const char* name;
    const char* avatar;
    bool isBot;
    const char* body;
};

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString screenshot;
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--screenshot"))
        screenshot = QString::fromLocal8Bit(argv[2]);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Chat text and avatars"));
    auto* outer = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    static ChatRichTextCache cache;
    const QPalette palette = window.palette();
    const ChatTextColours colours { palette.color(QPalette::Text), palette.color(QPalette::PlaceholderText),
        palette.color(QPalette::Highlight) };
    for (const SampleLine& line : conversation) {
        auto* row = new QHBoxLayout;
        row->setAlignment(Qt::AlignTop);
        const std::optional<QString> avatar
            = line.avatar ? std::optional<QString>(QString::fromLatin1(line.avatar)) : std::nullopt;
        row->addWidget(new UserAvatar(QString::fromUtf8(line.name), 36, line.isBot, avatar), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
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
        row->addLayout(text, 1);
        column->addLayout(row);
    }

    auto* grid = new QGridLayout;
    constexpr int perRow = 12;
    int index = 0;
    for (const PixelSprite& sprite : PixelSprite::all()) {
        auto* avatar = new PixelAvatar(sprite, 36);
        avatar->setToolTip(QString::fromStdString(sprite.name));
        grid->addWidget(avatar, index / perRow, index % perRow);
        ++index;
    }
    column->addLayout(grid);
    column->addStretch(1);

    auto* box = new ChatTextView(13);
    box->setFixedHeight(33);
    box->onSubmit = [box] {
        std::printf("send: %s\n", qPrintable(box->text()));
        box->setText(QString());
    };
    box->onPasteImage = [](const QByteArray& data, const QString& extension) {
        std::printf("pasted a picture: %lld bytes of %s\n", static_cast<long long>(data.size()),
            qPrintable(extension));
    };
    QObject::connect(
        box, &ChatTextView::heightWanted, box, [box](double h) { box->setFixedHeight(qCeil(h)); });
    outer->addWidget(box);
    box->setFocusRequest(1);

    window.resize(620, 720);
    window.show();
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(0, &window, [&] {
            window.grab().save(screenshot);
            app.quit();
        });
    }
    return app.exec();
}

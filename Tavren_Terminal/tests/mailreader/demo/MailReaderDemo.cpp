// tavren-mail-reader-demo [--follow-desktop] [--dark] [--raw] [--thread] [--size POINTS] FILE.eml...
//
// Shows internet messages read from files as the mail window shows a board's message, until the mail window
// opens them itself: each file goes through MimeParser into a message whose pictures and attachments are
// data: addresses.  One reader for the first file, or with --thread one conversation page of all files.
// --follow-desktop leaves the white page for the desktop's colours, --dark makes the desktop dark, --raw
// opens the raw view (the file's header block, a blank line and the plain body).

#include "DarkPalette.h"
#include "MimeParsing/MimeParser.h"
#include "mail/MailSession.h"
#include "mail/ui/EmailDetailView.h"
#include "mail/ui/ThreadConversationView.h"
#include "platform/Defaults.h"

#include <QApplication>

#include <QFile>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include <iostream>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QUrl dataURL(const std::string& mimeType, const std::vector<std::uint8_t>& data)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    return QUrl(u"data:"_s + utf8(mimeType) + u";base64,"_s + QString::fromLatin1(bytes.toBase64()));
}

std::optional<ClientEmailDetail> readMessage(const QString& path, qint64 id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray raw = file.readAll();
    const MimeParsedMessage parsed = MimeParser::parse(std::string_view(raw.constData(), raw.size()));
    const auto header = [&](const char* name) {
        const auto found = parsed.headers.find(name);
        return found == parsed.headers.end() ? QString() : utf8(found->second);
    };
    ClientEmailDetail email;
    email.id = id;
    email.fromUsername = header("from");
    email.toUsername = header("to");
    email.subject = header("subject");
    email.date = QDateTime::fromString(header("date"), Qt::RFC2822Date);
    email.body = parsed.plain ? utf8(*parsed.plain) : QString();
    if (parsed.html) {
        QList<MailInlineImage> images;
        for (const MboxInlineImage& image : parsed.inlineImages)
            images.append({ utf8(image.cid), utf8(image.mimeType),
                QByteArray(reinterpret_cast<const char*>(image.data.data()), qsizetype(image.data.size())),
                false });
        email.htmlBody = MailSession::inlineImagesIntoHTML(utf8(*parsed.html), images);
    }
    for (const MimeAttachment& part : parsed.attachments) {
        // A picture the HTML shows in place is not shown again below it.
        const bool inPage = part.contentId
            && std::any_of(parsed.inlineImages.begin(), parsed.inlineImages.end(),
                [&](const MboxInlineImage& image) { return image.cid == *part.contentId; });
        ClientEmailAttachment attachment;
        attachment.filename = utf8(part.filename);
        attachment.mimeType = utf8(part.mimeType);
        // Pictures get an address the page can show; other files have no board to come from.
        if (attachment.mimeType.startsWith(u"image/"_s) && !inPage)
            attachment.url = dataURL(part.mimeType, part.data);
        if (part.contentId)
            attachment.contentId = utf8(*part.contentId);
        email.attachments.append(attachment);
    }
    email.hasAttachments = !email.attachments.isEmpty();
    const qsizetype end = raw.indexOf("\n\n") >= 0 ? raw.indexOf("\n\n") : raw.indexOf("\r\n\r\n");
    email.rawHeaders = QString::fromUtf8(raw.left(end < 0 ? raw.size() : end)).remove(u'\r');
    return email;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool followDesktop = arguments.removeAll(u"--follow-desktop"_s) > 0;
    const bool dark = arguments.removeAll(u"--dark"_s) > 0;
    const bool raw = arguments.removeAll(u"--raw"_s) > 0;
    const bool thread = arguments.removeAll(u"--thread"_s) > 0;
    double size = 14;
    if (const qsizetype at = arguments.indexOf(u"--size"_s); at >= 0 && at + 1 < arguments.size()) {
        size = arguments[at + 1].toDouble();
        arguments.remove(at, 2);
    }
    if (arguments.isEmpty()) {
        std::cerr << "usage: tavren-mail-reader-demo [--follow-desktop] [--dark] [--raw] [--thread] "
                     "[--size POINTS] FILE.eml...\n";
        return 2;
    }
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        QApplication::setPalette(tavren::test::darkPalette());
    }

    QList<ClientEmailDetail> emails;
    for (const QString& path : arguments) {
        std::optional<ClientEmailDetail> email = readMessage(path, emails.size() + 1);
        if (!email) {
            std::cerr << "cannot read " << path.toStdString() << "\n";
            return 1;
        }
        emails.append(*email);
    }

    // The demo's settings stay out of the user's.
    QTemporaryDir settings;
    Defaults defaults(settings.filePath(u"demo.conf"_s));
    defaults.setValue(QLatin1String(EmailDetailView::forceLightKey), !followDesktop);
    defaults.setValue(QLatin1String(EmailDetailView::fontSizeKey), size);
    MailSession::Services services;
    services.defaults = &defaults;
    Favorite board;
    board.name = u"Demo"_s;
    board.host = u"127.0.0.1"_s;
    MailSession session(board, u"alice"_s, QString(), std::move(services));

    std::unique_ptr<QWidget> window;
    if (thread) {
        auto conversation
            = std::make_unique<ThreadConversationView>(session, defaults, [](const ComposeEmailState& state) {
                  std::cout << "compose to " << state.to.toStdString() << ": " << state.subject.toStdString()
                            << "\n";
              });
        conversation->showEmails(emails);
        window = std::move(conversation);
    } else {
        auto reader = std::make_unique<EmailDetailView>(session, defaults);
        reader->showEmail(emails.first());
        // After the first appearance, which starts at the formatted message.
        if (raw)
            QTimer::singleShot(0, reader.get(), [view = reader.get()] { view->toggleRawSource(); });
        window = std::move(reader);
    }
    window->setWindowTitle(u"Mail reader"_s);
    window->resize(760, 620);
    window->show();
    return app.exec();
}

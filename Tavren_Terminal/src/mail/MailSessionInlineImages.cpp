// Pictures in an open message's page: the ones the board sends after "emailDetail", and the ones read out
// of the message's raw bytes (enrichment, off the main thread).

#include "mail/MailSession.h"

#include "mail/EmailBodyHTML.h"
#include "mail/MailShownText.h"

#include "TavrenANSI/Log.h"

#include "MimeParsing/MimeParser.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The pictures of a parsed message, within the page's budget.
QList<MailInlineImage> budgeted(const std::vector<MboxInlineImage>& images, qint64 budget)
{
    QList<MailInlineImage> out;
    qint64 used = 0;
    for (const MboxInlineImage& image : images) {
        MailInlineImage entry { utf8(image.cid), utf8(image.mimeType), {}, false };
        const qint64 size = qint64(image.data.size());
        if (used + size > budget) {
            entry.dropped = true;
            Log::debug(
                [&] { return "[MailSession] Inline image over the 64 MiB budget left out: " + image.cid; });
        } else {
            used += size;
            entry.data = QByteArray(reinterpret_cast<const char*>(image.data.data()), qsizetype(size));
        }
        out.append(std::move(entry));
    }
    return out;
}

// The raw bytes know a file, the board knows where to fetch it: a file the board also listed, under the same
// name, keeps the board's address and identity, so that its chip still downloads and its picture still shows.
// The board may list a name as the header wrote it (RFC 2231 or encoded words) while the parser decodes it.
QString decodedFileName(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    return mailShownText(
        utf8(MimeParser::decodedFileName(std::string_view(bytes.constData(), bytes.size()))));
}

void keepBoardAddress(ClientEmailAttachment& attachment, QList<ClientEmailAttachment>& boardCopies)
{
    const QString wanted = decodedFileName(attachment.filename);
    for (qsizetype i = 0; i < boardCopies.size(); ++i) {
        const ClientEmailAttachment& copy = boardCopies[i];
        if (!copy.url || (copy.filename != attachment.filename && decodedFileName(copy.filename) != wanted))
            continue;
        attachment.id = copy.id;
        attachment.url = copy.url;
        boardCopies.removeAt(i);
        return;
    }
}

ClientEmailDetail enriched(ClientEmailDetail detail, const QByteArray& rawData, qint64 imageBudget)
{
    const MimeParsedMessage parsed = MimeParser::parse(std::string_view(rawData.constData(), rawData.size()));
    std::optional<QString> html = detail.htmlBody;
    if (parsed.html && !parsed.html->empty())
        html = utf8(*parsed.html);
    if (html)
        html = MailSession::inlineImagesIntoHTML(*html, budgeted(parsed.inlineImages, imageBudget));
    if (parsed.plain && !parsed.plain->empty())
        detail.body = utf8(*parsed.plain);
    detail.htmlBody = html;
    if (!parsed.attachments.empty()) {
        QList<ClientEmailAttachment> attachments;
        QList<ClientEmailAttachment> boardCopies = detail.attachments;
        for (const MimeAttachment& part : parsed.attachments) {
            ClientEmailAttachment attachment;
            attachment.filename = mailShownText(utf8(part.filename));
            attachment.mimeType = utf8(part.mimeType);
            if (part.contentId)
                attachment.contentId = utf8(*part.contentId);
            keepBoardAddress(attachment, boardCopies);
            attachments.append(std::move(attachment));
        }
        detail.attachments = std::move(attachments);
    }
    return detail;
}

} // namespace

QString MailSession::inlineImagesIntoHTML(QString html, const QList<MailInlineImage>& images)
{
    for (const MailInlineImage& image : images) {
        if (image.dropped || image.cid.isEmpty())
            continue;
        // The type lands inside an attribute: only a plain type/subtype may.
        const QByteArray type = image.mimeType.toLatin1();
        const QString mimeType = MimeParser::isPlainMediaType(std::string_view(type.constData(), type.size()))
            ? image.mimeType
            : QString::fromLatin1(ClientEmailAttachment::defaultMimeType);
        const QString dataURL
            = u"data:"_s + mimeType + u";base64,"_s + QString::fromLatin1(image.data.toBase64());
        html = replaceContentIdReferences(html, image.cid, dataURL);
    }
    return html;
}

void MailSession::receiveInlineImage(const QByteArray& payload)
{
    if (pendingInlineImages_.isEmpty()) {
        Log::debug([] { return std::string("[MailSession] Unexpected binary packet (no pending images)"); });
        return;
    }
    const qsizetype n = receivedInlineImages_.size();
    if (n >= pendingInlineImages_.size()) {
        Log::debug([] { return std::string("[MailSession] Extra binary packet beyond expected count"); });
        return;
    }
    const auto& [cid, mimeType] = pendingInlineImages_[n];
    MailInlineImage image { cid, mimeType, {}, false };
    if (receivedInlineBytes_ + payload.size() > inlineImageBudget) {
        // Still counted, so that the pictures after it keep their places.
        image.dropped = true;
        // A lambda cannot name a structured binding under every compiler we build with (clang 14).
        Log::debug([id = image.cid] {
            return "[MailSession] Inline image over the 64 MiB budget left out: " + id.toStdString();
        });
    } else {
        receivedInlineBytes_ += payload.size();
        image.data = payload;
    }
    receivedInlineImages_.append(std::move(image));
    if (receivedInlineImages_.size() == pendingInlineImages_.size())
        finishInlineImages();
}

void MailSession::finishInlineImages()
{
    if (selectedEmail_ && selectedEmail_->htmlBody) {
        ClientEmailDetail detail = *selectedEmail_;
        detail.htmlBody = inlineImagesIntoHTML(*detail.htmlBody, receivedInlineImages_);
        setSelectedEmail(std::move(detail));
    }
    pendingInlineImages_.clear();
    receivedInlineImages_.clear();
    receivedInlineBytes_ = 0;
}

void MailSession::enrichFromRawSource(const ClientEmailDetail& detail, const QByteArray& rawData)
{
    ++enrichmentsRunning_;
    QPointer<MailSession> self(this);
    QThreadPool::globalInstance()->start([self, detail, rawData] {
        ClientEmailDetail result = enriched(detail, rawData, inlineImageBudget);
        // Back on the main thread, where the session may be gone by now.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, detail, result = std::move(result)]() mutable {
                if (self)
                    self->applyEnrichment(detail, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void MailSession::applyEnrichment(const ClientEmailDetail& before, ClientEmailDetail enriched)
{
    --enrichmentsRunning_;
    // Another message opened meanwhile, or the same one changed (its pictures came): this text is stale.
    if (!selectedEmail_ || *selectedEmail_ != before)
        return;
    setSelectedEmail(std::move(enriched));
}

} // namespace tavren

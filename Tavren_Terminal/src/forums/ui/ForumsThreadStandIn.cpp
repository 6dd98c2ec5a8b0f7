/*
 * Writes the session's messages into a read-only editor, once at construction and again whenever
 * the session reports a change. The text is rebuilt whole each time, with threadText() joining the
 * messages and plainBody() cleaning each body.
 */
#include "forums/ui/ForumsThreadStandIn.h"

#include "forums/ForumBodyReader.h"
#include "forums/ForumsSession.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QString plainBody(const std::optional<QString>& body)
{
    if (!body)
        return {};
    // Kept in a named variable because the view passed to the reader points into its bytes.
    const QByteArray utf8 = body->toUtf8();
    const ForumBody read
        = ForumBodyReader::read(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    QString text = QString::fromUcs4(read.text.data(), qsizetype(read.text.size()));
    // Pairs go first: "a\r\nb" becomes "a\nb", whereas replacing single returns first would leave
    // an empty line between them.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    // Other controls would show as boxes.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t'; });
    return text;
}

} // namespace

ForumsThreadStandIn::ForumsThreadStandIn(ForumsViewModel& model, QWidget* parent)
    : QPlainTextEdit(parent)
    , model_(model)
{
    setObjectName(u"threadStandIn"_s);
    setReadOnly(true);
    connect(&model_.session(), &ForumsSession::threadMessagesChanged, this, [this] { refresh(); });
    refresh();
}

QString ForumsThreadStandIn::threadText(const QList<ForumMessage>& messages)
{
    QStringList parts;
    for (const ForumMessage& message : messages) {
        QString head = message.subject + u"\n"_s + message.authorName + u", "_s
            + ForumsViewModel::timeText(message.date);
        // A reply gets one arrow, however deep it is in the thread.
        if (message.parentId)
            head.prepend(u"\u21B3 "_s);
        parts.append(head + u"\n\n"_s + plainBody(message.body));
    }
    return parts.join(u"\n\n\u2014\n\n"_s);
}

void ForumsThreadStandIn::refresh()
{
    setPlainText(threadText(model_.session().threadMessages()));
}

} // namespace tavren

/*
 * Picks the text of a message's raw view by falling through four cases, from the exact bytes down
 * to a fixed notice; nothing is remembered between calls, so the answer follows from the arguments
 * alone.
 */
#include "mail/EmailRawSource.h"

#include <QStringDecoder>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

EmailRawSource EmailRawSource::choose(const ClientEmailDetail& email,
    const std::optional<QByteArray>& rawData, const std::optional<qint64>& rawDataId, bool isLoading,
    const std::optional<qint64>& pendingId)
{
    // An empty rawDataId compares unequal to an id, so bytes without a known owner are passed
    // over.
    if (rawData && rawDataId == email.id)
        return { Kind::source, decode(*rawData) };
    if (email.rawHeaders)
        return { Kind::headers, *email.rawHeaders + u"\n\n"_s + email.body };
    if (isLoading && (!pendingId || *pendingId == email.id))
        return { Kind::loading, QString::fromLatin1(loadingText) };
    return { Kind::unavailable, QString::fromLatin1(unavailableText) };
}

QString EmailRawSource::decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The error flag means something only after decode has run. Latin-1 maps every byte to a
    // character, so the fallback cannot fail.
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

bool EmailRawSource::hasRawView(const ClientEmailDetail& email)
{
    return email.rawHeaders.has_value() || email.hasRawSource;
}

} // namespace tavren

/*
 * Picks the stored refusal, or host plus fallback text when it is blank.
 */
#include "boardsession/BoardCertificateText.h"

namespace tavren {

QString BoardCertificateText::refusedText(const QString& host, const QString& refusal)
{
    if (!refusal.trimmed().isEmpty())
        return refusal;
    return host + QString::fromUtf8(fallbackText);
}

} // namespace tavren

/*
 * Builds report targets from the plain fields of a chat line, a mail or a forum post, settling for
 * each its kind, number, writer, excerpt and whether blocking is offered.
 */
#include "boardsession/ReportTarget.h"

using namespace Qt::StringLiterals;

namespace tavren {

std::optional<ReportTarget> ReportTarget::forChatLine(
    std::optional<qint64> dbMessageId, bool isDM, const QString& username, const QString& body)
{
    // Only an absent number gives none; a stored 0 still makes a target.
    if (!dbMessageId)
        return std::nullopt;
    return ReportTarget { isDM ? u"dm"_s : u"chat"_s, *dbMessageId, username, body, true };
}

ReportTarget ReportTarget::forMail(qint64 id, qint64 fromUserId, const QString& fromUsername,
    const std::optional<QString>& externalFrom, const QString& subject)
{
    return ReportTarget { u"mail"_s, id, externalFrom.value_or(fromUsername), subject, fromUserId > 0 };
}

ReportTarget ReportTarget::forForumPost(const QString& idText, const QString& subject,
    const std::optional<QString>& body, const QString& authorName)
{
    // Qt's reader would also take surrounding blanks; the board's number never has any.
    bool isNumber = !idText.isEmpty() && !idText.front().isSpace() && !idText.back().isSpace();
    // The conversion clears `isNumber` on failure, so "42" gives 42, while "12a", " 42" or a
    // number beyond 64 bits is reported as 0.
    const qint64 number = isNumber ? idText.toLongLong(&isNumber, 10) : 0;
    return ReportTarget { u"forum"_s, isNumber ? number : 0, authorName,
        subject + u'\n' + body.value_or(QString()), true };
}

} // namespace tavren

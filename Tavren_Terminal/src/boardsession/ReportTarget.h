#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

// What a report is about, as the report sheet shows it and the board receives it.  Each value gets a fresh
// `id`, so that a second report of the same message opens a sheet of its own.
struct ReportTarget {
    ReportTarget() = default;
    ReportTarget(
        QString kind, qint64 contentId, QString name = {}, QString excerpt = {}, bool canBlock = false)
        : kind(std::move(kind))
        , contentId(contentId)
        , name(std::move(name))
        , excerpt(std::move(excerpt))
        , canBlock(canBlock)
    {
    }

    QString kind; // "chat", "dm", "mail" or "forum"
    qint64 contentId = 0; // the board's number of the message, mail or post
    QString name; // who wrote it
    QString excerpt; // the reported text as the sheet shows it
    bool canBlock = false; // whether the sheet offers to block the writer as well
    QUuid id = QUuid::createUuid();

    // A chat line; none when the board gave it no number, since the board could not find it again.  The
    // line counts as a direct message when a direct conversation is on view or the line is one.
    static std::optional<ReportTarget> forChatLine(
        std::optional<qint64> dbMessageId, bool isDM, const QString& username, const QString& body);

    // A mail of the list, from the fields the report reads (`ClientEmail`'s of the same names).  Only the
    // board's own users can be blocked: mail from outside has no user number above 0.
    static ReportTarget forMail(qint64 id, qint64 fromUserId, const QString& fromUsername,
        const std::optional<QString>& externalFrom, const QString& subject);

    // A forum post; its id arrives as text and is reported as 0 when it is not a decimal number.
    static ReportTarget forForumPost(const QString& idText, const QString& subject,
        const std::optional<QString>& body, const QString& authorName);

    // The same from a `ClientChatMessage`, a `ClientEmail` and a forum post, written as templates so that
    // this area, below chat, mail and forums, needs none of their types.
    template <typename Message>
    static std::optional<ReportTarget> forChatMessage(const Message& message, bool viewingDM)
    {
        return forChatLine(
            message.dbMessageId, viewingDM || message.type == u"dm", message.username, message.body);
    }
    template <typename Email> static ReportTarget forMail(const Email& email)
    {
        return forMail(email.id, email.fromUserId, email.fromUsername, email.externalFrom, email.subject);
    }
    template <typename Post> static ReportTarget forForumPost(const Post& post)
    {
        return forForumPost(post.id, post.subject, post.body, post.authorName);
    }
};

} // namespace tavren

#pragma once

#include "mail/ComposeEmailState.h"
#include "mail/MailAttachmentUpload.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <deque>
#include <optional>

namespace tavren {

class MailSession;
struct MailUploadToken;

// What the body editors hold when the request is due.
struct ComposeEditorContent {
    bool isRichText = false;
    QString htmlBody;
    QString plainBodyFromHTML;
};

// One press of Send: each attachment without a board id is uploaded in turn, each with a fresh token,
// then the one "send" request goes out.  It runs over the session's callbacks while the form stays usable,
// so uploads are credited by attachment id: a chip removed meanwhile is skipped (and, when its upload had
// already gone through, the board is told to drop the file).  A failure stops the send and keeps the ids
// already won, so the next Send uploads only what is missing.
//
// The draft and the editor content belong to the form, which outlives the sequence.
class ComposeSendSequence final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* tokenFailedText = "Failed to get upload token";
    static constexpr const char* uploadFailedPrefix = "Upload failed: ";
    static constexpr const char* notConnectedText = "Not connected to the board. The message was not sent.";
    static constexpr const char* blindCopiesText
        = "Blind copies can't be sent through the board. Remove the BCC addresses to send.";

    ComposeSendSequence(MailSession& session, ComposeEmailState& state, const ComposeEditorContent& editor,
        QObject* parent = nullptr);

    // Nothing while a send runs.
    void start();
    bool isSending() const { return isSending_; }

    // The plain body and, in rich mode with something in the editor, the HTML body of the request.
    static std::pair<QString, std::optional<QString>> bodies(
        const ComposeEmailState& state, const ComposeEditorContent& editor);

signals:
    void attachmentsChanged(); // an upload started or ended
    void failed(const QString& message);
    void sent();

private:
    ComposeAttachment* find(const QUuid& id);
    void uploadNext();
    void queueLateAdditions();
    void tokenArrived(const QUuid& id, const std::optional<MailUploadToken>& token);
    void uploadEnded(const QUuid& id, const MailUploadOutcome& outcome);
    void deliver();
    void fail(const QString& message);

    QPointer<MailSession> session_;
    ComposeEmailState& state_;
    const ComposeEditorContent& editor_;
    bool isSending_ = false;
    std::deque<QUuid> pending_; // the attachments as they stood when Send was pressed
    QSet<QUuid> tried_;
};

} // namespace tavren

/*
 * Sends a draft in steps: uploads its attachments one at a time, then hands the message to the
 * session. start() queues the attachment ids; uploadNext() takes one and asks for a token,
 * tokenArrived() starts the upload, and uploadEnded() records the board's file id and returns to
 * uploadNext(). When nothing is left, deliver() sends and emits sent; a problem that stops the
 * send goes through fail() instead. Since the attachment list can change between steps, they pass
 * ids and look the entry up again.
 */
#include "mail/ComposeSendSequence.h"

#include "TavrenANSI/Log.h"
#include "mail/ComposeText.h"
#include "mail/MailSession.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ComposeSendSequence::ComposeSendSequence(
    MailSession& session, ComposeEmailState& state, const ComposeEditorContent& editor, QObject* parent)
    : QObject(parent)
    , session_(&session)
    , state_(state)
    , editor_(editor)
{
}

std::pair<QString, std::optional<QString>> ComposeSendSequence::bodies(
    const ComposeEmailState& state, const ComposeEditorContent& editor)
{
    // Outside rich text the editor's content is ignored. Rich text without HTML still yields the
    // editor's plain text, with no HTML part.
    if (!editor.isRichText)
        return { state.body, std::nullopt };
    std::optional<QString> html;
    if (!editor.htmlBody.isEmpty())
        html = editor.htmlBody;
    return { editor.plainBodyFromHTML, html };
}

void ComposeSendSequence::start()
{
    // A second call while a send runs is ignored. deliver() leaves the flag set after sending, so
    // a finished sequence does not send again; fail() clears it to permit a retry.
    if (isSending_)
        return;
    isSending_ = true;
    // The board has no blind copies; merging them into "to" would show them to everyone.
    if (!ComposeText::isBlank(state_.bcc)) {
        fail(QString::fromLatin1(blindCopiesText));
        return;
    }
    pending_.clear();
    tried_.clear();
    for (const ComposeAttachment& attachment : state_.attachments)
        pending_.push_back(attachment.id);
    uploadNext();
}

ComposeAttachment* ComposeSendSequence::find(const QUuid& id)
{
    for (ComposeAttachment& attachment : state_.attachments)
        if (attachment.id == id)
            return &attachment;
    return nullptr;
}

void ComposeSendSequence::uploadNext()
{
    for (;;) {
        if (pending_.empty())
            queueLateAdditions();
        if (pending_.empty())
            break;
        const QUuid id = pending_.front();
        pending_.pop_front();
        // Remembered so that queueLateAdditions() does not queue the same id again in this send.
        tried_.insert(id);
        ComposeAttachment* attachment = find(id);
        // Skips an entry removed from the draft or already uploaded. After a failure on the second
        // of three files, a retry therefore passes over the first.
        if (!attachment || attachment->fileEntryId)
            continue;
        if (!session_) {
            fail(QString::fromLatin1(tokenFailedText));
            return;
        }
        attachment->isUploading = true;
        emit attachmentsChanged();
        // The answer may come after this object is gone; the guarded pointer then makes the
        // callback do nothing.
        QPointer<ComposeSendSequence> self(this);
        session_->requestUploadToken([self, id](std::optional<MailUploadToken> token) {
            if (self)
                self->tokenArrived(id, token);
        });
        return;
    }
    deliver();
}

void ComposeSendSequence::queueLateAdditions()
{
    // A file dropped while the others were uploading goes with the message, not missing from it.
    for (const ComposeAttachment& attachment : state_.attachments)
        if (!attachment.fileEntryId && !tried_.contains(attachment.id))
            pending_.push_back(attachment.id);
}

void ComposeSendSequence::tokenArrived(const QUuid& id, const std::optional<MailUploadToken>& token)
{
    ComposeAttachment* attachment = find(id);
    if (!attachment) {
        uploadNext(); // removed while the token was on its way
        return;
    }
    if (!token || !attachment->localPath || !session_) {
        attachment->isUploading = false;
        emit attachmentsChanged();
        fail(QString::fromLatin1(tokenFailedText));
        return;
    }
    QPointer<ComposeSendSequence> self(this);
    session_->uploadAttachment(
        *attachment->localPath, token->url, [self, id](const MailUploadOutcome& outcome) {
            if (self)
                self->uploadEnded(id, outcome);
        });
}

void ComposeSendSequence::uploadEnded(const QUuid& id, const MailUploadOutcome& outcome)
{
    ComposeAttachment* attachment = find(id);
    if (const auto* error = std::get_if<MailUploadError>(&outcome)) {
        // The file was removed while uploading, so its failure does not stop the message; the rest
        // goes on.
        if (!attachment) {
            uploadNext();
            return;
        }
        attachment->isUploading = false;
        emit attachmentsChanged();
        fail(QString::fromLatin1(uploadFailedPrefix) + error->description);
        return;
    }
    const qint64 fileId = std::get<MailUploadedFile>(outcome).fileId;
    if (attachment) {
        attachment->fileEntryId = fileId;
        attachment->isUploading = false;
        emit attachmentsChanged();
    } else if (session_) {
        // The chip went while its file was on the way: the board would keep a file nobody sends.
        session_->deleteComposeAttachment(fileId);
    }
    uploadNext();
}

void ComposeSendSequence::deliver()
{
    // Without the packet connection the request would vanish and the window close over a lost message.
    if (!session_ || !session_->isInPacketMode()) {
        fail(QString::fromLatin1(notConnectedText));
        return;
    }
    // Collected from the list as it stands now, so the ids follow its order and a file removed
    // after its upload is left out.
    QList<qint64> ids;
    for (const ComposeAttachment& attachment : state_.attachments)
        if (attachment.fileEntryId)
            ids.append(*attachment.fileEntryId);
    const auto [body, html] = bodies(state_, editor_);
    session_->sendEmail(ComposeText::recipientsWithCopies(state_.to, state_.cc), state_.subject, body, html,
        state_.inReplyTo, ids);
    emit sent();
}

void ComposeSendSequence::fail(const QString& message)
{
    // Cleared before the signal, so a handler of failed may call start() at once.
    isSending_ = false;
    pending_.clear();
    emit failed(message);
}

} // namespace tavren

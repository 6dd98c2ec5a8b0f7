#include "mail/ui/AttachmentChipView.h"

#include "TavrenANSI/Log.h"
#include "mail/AttachmentChip.h"
#include "platform/ui/Symbols.h"
#include "transfers/BoardTrustDelegate.h"
#include "transfers/FileTransferManager.h"
#include "transfers/ui/DialogFileChooser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

AttachmentChipView::AttachmentChipView(ClientEmailAttachment attachment, Services services, QWidget* parent)
    : QToolButton(parent)
    , attachment_(std::move(attachment))
    , services_(std::move(services))
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    setFont(caption);
    setText(attachment_.filename);
    setToolTip(attachmentChipHelp(attachment_));
    // The chip's face: the secondary colour at 12 % on a rounded rectangle.
    setStyleSheet(u"QToolButton { padding: 4px 8px; border-radius: 6px; border: none;"
                  " background-color: rgba(128, 128, 128, 31); }"_s);
    connect(this, &QToolButton::clicked, this, &AttachmentChipView::download);
    refresh();
}

AttachmentChipView::~AttachmentChipView()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void AttachmentChipView::refresh()
{
    setEnabled(attachment_.url.has_value() && !isDownloading());
    const QString symbol = isDownloading() ? u"arrow.down.circle"_s : attachmentSymbol(attachment_.mimeType);
    setIcon(symbolIcon(symbol, palette().color(QPalette::WindowText)));
}

void AttachmentChipView::download()
{
    if (!attachment_.url || isDownloading())
        return;
    FileChooser* chooser = services_.chooser;
    if (!chooser) {
        if (!ownChooser_)
            ownChooser_ = std::make_unique<DialogFileChooser>(window());
        chooser = ownChooser_.get();
    }
    QPointer<AttachmentChipView> self(this);
    chooser->chooseSaveFile(
        u"Save Attachment"_s, attachmentSaveName(attachment_.filename), [self](std::optional<QString> path) {
            if (self && path && !path->isEmpty())
                self->start(*path);
        });
}

void AttachmentChipView::start(const QString& path)
{
    if (isDownloading())
        return;
    path_ = path;
    writeError_.clear();
    const std::optional<QUrl> url = FileTransferManager::resolveBoardURL(
        attachment_.url->toString(QUrl::FullyEncoded), services_.boardHost);
    if (!url) {
        fail(u"the address is not an http or https address of the board"_s);
        return;
    }
    file_ = std::make_unique<QSaveFile>(path);
    if (!file_->open(QIODevice::WriteOnly)) {
        const QString reason = file_->errorString();
        file_.reset();
        fail(reason);
        return;
    }
    // A fresh session per download: no cookies, cache or credentials of another.
    delete network_;
    network_ = new QNetworkAccessManager(this);
    network_->setCookieJar(nullptr);
    QNetworkRequest request(*url);
    // A redirect would take the download to an address nobody checked; it ends as a failure instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    BoardTrustDelegate::prepare(request);
    reply_ = network_->get(request);
    reply_->setReadBufferSize(1024 * 1024);
    BoardTrustDelegate(services_.boardHost, services_.trust).watch(reply_);
    connect(reply_, &QNetworkReply::readyRead, this, &AttachmentChipView::receive);
    connect(reply_, &QNetworkReply::finished, this, &AttachmentChipView::finish);
    refresh();
}

namespace {

bool isSuccess(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
}

} // namespace

void AttachmentChipView::receive()
{
    if (!reply_ || !file_ || !writeError_.isEmpty())
        return;
    // An error page is not the attachment: nothing of it reaches the file.
    if (!isSuccess(reply_)) {
        reply_->abort();
        return;
    }
    const QByteArray chunk = reply_->readAll();
    if (file_->write(chunk) != chunk.size()) {
        writeError_ = file_->errorString();
        reply_->abort();
    }
}

void AttachmentChipView::finish()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    receive();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString reason;
    if (!writeError_.isEmpty())
        reason = writeError_;
    else if (!isSuccess(reply))
        reason = status.isValid() ? u"the board answered HTTP "_s + status.toString() : reply->errorString();
    else if (reply->error() != QNetworkReply::NoError)
        reason = reply->errorString();
    else if (!file_->commit())
        reason = file_->errorString();
    if (!reason.isEmpty() && file_)
        file_->cancelWriting();
    file_.reset();
    reply_ = nullptr;
    reply->deleteLater();
    refresh();
    if (!reason.isEmpty()) {
        fail(reason);
        return;
    }
    emit downloadFinished(path_);
}

void AttachmentChipView::fail(const QString& reason)
{
    Log::debug([&] { return "[AttachmentChip] Download failed: " + reason.toStdString(); });
    emit downloadFailed(attachmentDownloadFailedText(attachment_.filename));
}

} // namespace tavren

#include "mail/ui/AttachmentChipView.h"

#include "TavrenANSI/Log.h"
#include "mail/AttachmentChip.h"
#include "mail/AttachmentDownload.h"
#include "mail/MailSaveFolder.h"
#include "mail/MailShownText.h"
#include "platform/ui/Symbols.h"
#include "transfers/FileTransferManager.h"
#include "transfers/ui/DialogFileChooser.h"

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
    setText(mailShownText(attachment_.filename));
    setToolTip(attachmentChipHelp(attachment_));
    // The chip's face: the secondary colour at 12 % on a rounded rectangle.
    setStyleSheet(u"QToolButton { padding: 4px 8px; border-radius: 6px; border: none;"
                  " background-color: rgba(128, 128, 128, 31); }"_s);
    connect(this, &QToolButton::clicked, this, &AttachmentChipView::download);
    // The same attachment shown again while its download runs: the chip waits for it.
    if (attachment_.url)
        follow(AttachmentDownload::running(*attachment_.url));
    refresh();
}

// A running download goes on without the chip: it ends in its file.
AttachmentChipView::~AttachmentChipView() = default;

bool AttachmentChipView::isDownloading() const
{
    return download_ != nullptr;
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
    // The desktop's dialog starts where Save Message starts; a chooser given to the chip gets the name.
    const QString name = attachmentSaveName(attachment_.filename);
    const QString suggested = chooser == ownChooser_.get() ? MailSaveFolder::suggestedPath(name) : name;
    QPointer<AttachmentChipView> self(this);
    chooser->chooseSaveFile(u"Save Attachment"_s, suggested, [self](std::optional<QString> path) {
        if (self && path && !path->isEmpty()) {
            MailSaveFolder::remember(*path);
            self->start(*path);
        }
    });
}

void AttachmentChipView::start(const QString& path)
{
    if (isDownloading())
        return;
    if (!FileTransferManager::resolveBoardURL(
            attachment_.url->toString(QUrl::FullyEncoded), services_.boardHost)) {
        fail(u"the address is not an http or https address of the board"_s);
        return;
    }
    follow(AttachmentDownload::start(*attachment_.url, path, services_.boardHost, services_.trust));
    emit downloadStarted(download_);
}

void AttachmentChipView::follow(AttachmentDownload* download)
{
    download_ = download;
    if (!download)
        return;
    connect(download, &AttachmentDownload::finished, this, [this](const QString& path) {
        download_ = nullptr;
        refresh();
        emit downloadFinished(path);
    });
    connect(download, &AttachmentDownload::failed, this, [this](const QString& reason) {
        download_ = nullptr;
        refresh();
        fail(reason);
    });
    refresh();
}

void AttachmentChipView::fail(const QString& reason)
{
    Log::debug([&] { return "[AttachmentChip] Download failed: " + reason.toStdString(); });
    emit downloadFailed(attachmentDownloadFailedText(attachment_.filename));
}

} // namespace tavren

#include "mail/ui/AttachmentChipView.h"

#include "TavrenANSI/Log.h"
#include "mail/AttachmentChip.h"
#include "mail/AttachmentDownload.h"
#include "mail/MailSaveFolder.h"
#include "mail/MailShownText.h"
#include "platform/ui/Symbols.h"
#include "transfers/DownloadFolder.h"
#include "transfers/FileTransferManager.h"
#include "transfers/ui/DialogFileChooser.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The chip's progress: a faint full ring and the part done over it; while the length is unknown a quarter
// arc that turns on as bytes come (no timer: it moves exactly when the download does).
QIcon downloadProgressIcon(std::optional<double> fraction, qint64 received, const QColor& color, qreal ratio)
{
    constexpr int size = 16;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(2, 2, size - 4, size - 4);
    QColor faint = color;
    faint.setAlphaF(0.25F);
    painter.setPen(QPen(faint, 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    if (fraction) {
        painter.drawArc(ring, 90 * 16, -int(*fraction * 360 * 16));
    } else {
        const int turn = int((received / (16 * 1024)) % 12) * 30;
        painter.drawArc(ring, (90 - turn) * 16, -90 * 16);
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace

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
    auto* menu = new QMenu(this);
    menu->addAction(u"Save Attachment\u2026"_s, this, &AttachmentChipView::download);
    QAction* openAction = menu->addAction(u"Open"_s, this, &AttachmentChipView::open);
    openAction->setEnabled(canOpen());
    setMenu(menu);
    setPopupMode(QToolButton::MenuButtonPopup);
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

// The symbol is drawn in the text colour: a palette switched while the message is open draws it again.
void AttachmentChipView::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

void AttachmentChipView::refresh()
{
    setEnabled(attachment_.url.has_value() && !isDownloading());
    const QColor color = palette().color(QPalette::WindowText);
    if (download_)
        setIcon(downloadProgressIcon(attachmentDownloadFraction(download_->received(), download_->total()),
            download_->received(), color, devicePixelRatioF()));
    else
        setIcon(symbolIcon(attachmentSymbol(attachment_.mimeType), color));
}

bool AttachmentChipView::canOpen() const
{
    return attachment_.url.has_value() && attachmentMayOpen(attachment_.filename);
}

void AttachmentChipView::open()
{
    if (!canOpen() || isDownloading())
        return;
    const QString folder
        = services_.downloadFolder.isEmpty() ? DownloadFolder::path() : services_.downloadFolder;
    DownloadFolder::Error error;
    // The name is taken now, so that nothing else lands on it while the bytes come.
    std::unique_ptr<QFile> reserved
        = DownloadFolder::createExclusive(folder, attachmentSaveName(attachment_.filename), &error);
    if (!reserved) {
        fail(error.message);
        return;
    }
    const QString path = reserved->fileName();
    reserved->close();
    start(path, true);
}

void AttachmentChipView::openFinished(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = services_.openFile ? services_.openFile(url) : QDesktopServices::openUrl(url);
    if (opened)
        emit this->opened(path);
    else
        fail(u"no application opens "_s + path);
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

void AttachmentChipView::start(const QString& path, bool openWhenDone)
{
    if (isDownloading())
        return;
    if (!FileTransferManager::resolveBoardURL(
            attachment_.url->toString(QUrl::FullyEncoded), services_.boardHost)) {
        if (openWhenDone)
            QFile::remove(path);
        fail(u"the address is not an http or https address of the board"_s);
        return;
    }
    openPath_ = openWhenDone ? path : QString();
    follow(AttachmentDownload::start(*attachment_.url, path, services_.boardHost, services_.trust));
    emit downloadStarted(download_);
}

void AttachmentChipView::follow(AttachmentDownload* download)
{
    download_ = download;
    if (!download)
        return;
    connect(download, &AttachmentDownload::progressed, this, &AttachmentChipView::refresh);
    connect(download, &AttachmentDownload::finished, this, [this](const QString& path) {
        download_ = nullptr;
        refresh();
        emit downloadFinished(path);
        if (std::exchange(openPath_, QString()) == path)
            openFinished(path);
    });
    connect(download, &AttachmentDownload::failed, this, [this](const QString& reason) {
        download_ = nullptr;
        // The name Open reserved holds nothing of the attachment.
        if (const QString reserved = std::exchange(openPath_, QString()); !reserved.isEmpty())
            QFile::remove(reserved);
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

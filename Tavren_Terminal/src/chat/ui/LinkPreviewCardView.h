#pragma once

#include "chat/ChatModel.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace tavren {

class BusyIndicator;
class LinkPreviewPictures;

// One link preview the board attached to a message: site, title, description and author (each only when
// present), then the picture, in the frame of a file card.  A click anywhere opens the link: a web link
// through `openInBrowser`, a "tavren:" link through `openInApplication`; any other scheme only goes to the
// debug log.  The picture's state is the list's (`LinkPreviewPictures`, by preview id).
class LinkPreviewCardView : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;
    static constexpr QSize pictureFrame { 320, 180 };
    static constexpr QSize loadingSize { 60, 60 };
    static constexpr qreal pictureRadius = 6;

    enum class PictureArea { none, loading, picture, standIn };

    LinkPreviewCardView(ClientLinkPreview preview, LinkPreviewPictures* pictures, double chatFontSize,
        QWidget* parent = nullptr);

    const ClientLinkPreview& preview() const { return preview_; }
    PictureArea pictureArea() const;
    // The text lines shown, top to bottom (for a person checking the card, and tests).
    QList<QLabel*> textLines() const;
    // The point sizes of the four lines at a chat text size: site, title, description, author.
    static QList<qreal> lineSizes(double chatFontSize);

    // What a click does, as the mouse would.
    void click();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void openInBrowser(const QUrl& url);
    void openInApplication(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Picture;

    void stateChanged(const QUuid& previewId);
    void refresh();
    QLabel* addLine(const QString& text, qreal pointSize, bool bold, bool secondary, int maxLines);

    ClientLinkPreview preview_;
    QPointer<LinkPreviewPictures> pictures_;
    double chatFontSize_;
    QVBoxLayout* column_;
    QList<QLabel*> lines_;
    Picture* picture_;
    std::optional<QImage> decoded_;
    bool isDecoding_ = false;
    bool decodeFailed_ = false;
};

} // namespace tavren

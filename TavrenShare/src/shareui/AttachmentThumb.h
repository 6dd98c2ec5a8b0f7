#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace tavren {

// One shared file in the strip: a picture as a 64 x 64 tile cropped to fill, anything else as an 80 x 64
// document tile with its name.  The picture is decoded once, at the tile's size.
class AttachmentThumb : public QWidget {
    Q_OBJECT

public:
    static constexpr int pictureSide = 64;
    static constexpr int documentWidth = 80;
    static constexpr int corner = 8;

    explicit AttachmentThumb(const QString& path, QWidget* parent = nullptr);

    bool isPicture() const { return !picture_.isNull(); }
    const QString& path() const { return path_; }

    // The picture at `side` device pixels, cropped to fill; null when no reader can decode the file.
    static QPixmap decodeCropped(const QString& path, int side);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QPixmap picture_;
};

} // namespace tavren

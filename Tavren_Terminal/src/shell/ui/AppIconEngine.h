#pragma once

#include <QHash>
#include <QIconEngine>
#include <QPixmap>
#include <QString>

#include <memory>

class QSvgRenderer;

namespace tavren {

// An icon from an SVG drawing, drawn with QSvgRenderer the first time each size is asked for, the way Qt's
// own SVG icons are drawn.  A QIcon made from an SVG file loads Qt's SVG icon plug-in, after reading every
// icon plug-in's metadata to find it: a millisecond before the first window of every launch, for a picture
// that window needs only once it is on screen.
class AppIconEngine final : public QIconEngine {
public:
    explicit AppIconEngine(QString fileName);
    ~AppIconEngine() override;

    // `size` is in device pixels, as QIcon asks for it.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    QSvgRenderer& renderer();

    QString fileName_;
    std::unique_ptr<QSvgRenderer> renderer_;
    QHash<QString, QPixmap> drawn_;
};

} // namespace tavren

#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace tavren {

// One person's picture: their pixel sprite when the avatar id names one, otherwise their initials on a
// gradient circle whose colours follow from the name; a bot gets a sparkles badge that pokes out past the
// bottom-trailing corner (the widget leaves room for it).  Chat rows paint many of these, so finished
// renderings are kept by name, size, sprite and bot flag.
class UserAvatar : public QWidget {
    Q_OBJECT

public:
    UserAvatar(QString name, double size, bool isBot = false, std::optional<QString> avatar = std::nullopt,
        QWidget* parent = nullptr);

    static QString initials(const QString& name);
    // The top colour of the name's gradient: the same name gets the same colour in every letter case.
    static QColor colour(const QString& name);
    // How far the bot badge reaches past the square's right and bottom edges.
    static double badgeOverhang(double size, bool isBot);

    // Draws the avatar with the square's top-left corner at `origin`, from the kept rendering when there is
    // one.
    static void paint(QPainter& painter, QPointF origin, const QString& name, double size, bool isBot,
        const std::optional<QString>& avatar);
    // A fresh drawing, transparent around the picture, the badge's overhang included; nothing is kept.
    static QImage render(const QString& name, double size, bool isBot, const std::optional<QString>& avatar,
        qreal devicePixelRatio = 1.0);
    static void clearRenderings();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static void draw(QPainter& painter, const QString& name, double size, bool isBot,
        const std::optional<QString>& avatar);
    static void drawInitials(QPainter& painter, const QString& name, double size);
    static void drawBadge(QPainter& painter, double size);
    static QPixmap rendering(const QString& name, double size, bool isBot,
        const std::optional<QString>& avatar, qreal devicePixelRatio);

    QString name_;
    double size_;
    bool isBot_;
    std::optional<QString> avatar_;
};

} // namespace tavren

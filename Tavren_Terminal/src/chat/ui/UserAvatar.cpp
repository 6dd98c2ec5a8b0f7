#include "chat/ui/UserAvatar.h"

#include "chat/ui/PixelAvatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <array>

namespace tavren {

UserAvatar::UserAvatar(QString name, double size, bool isBot, std::optional<QString> avatar, QWidget* parent)
    : QWidget(parent)
    , name_(std::move(name))
    , size_(size)
    , isBot_(isBot)
    , avatar_(std::move(avatar))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const PixelSprite* sprite = avatar_ ? PixelSprite::named(avatar_->toStdString()) : nullptr;
    setAccessibleName(sprite != nullptr ? QString::fromStdString(sprite->name) : name_);
    setFixedSize(sizeHint());
}

QString UserAvatar::initials(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[\\s_.\\-]+"));
    const QStringList words = name.split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words.front().left(2).toUpper();
    return (words[0].left(1) + words[1].left(1)).toUpper();
}

QColor UserAvatar::colour(const QString& name)
{
    static constexpr std::array<QRgb, 10> colours = { 0x3B5DC9, 0x38B764, 0xB13E53, 0xEF7D57, 0x5D275D,
        0x257179, 0x41A6F6, 0xE86A92, 0x8B5A2B, 0x566C86 };
    // A fixed hash (not qHash, whose seed changes per process) keeps the colour from run to run.
    std::uint32_t hash = 2166136261u;
    for (const QChar c : name.toLower())
        hash = (hash ^ c.unicode()) * 16777619u;
    return QColor::fromRgb(colours[hash % colours.size()]);
}

QSize UserAvatar::sizeHint() const
{
    const int side = qCeil(size_);
    return { side, side };
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const PixelSprite* sprite = avatar_ ? PixelSprite::named(avatar_->toStdString()) : nullptr;
    if (sprite != nullptr) {
        PixelAvatar::paint(painter, *sprite, { 0, 0 }, size_);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(name_));
        painter.drawEllipse(QRectF(0, 0, size_, size_));
        QFont font = painter.font();
        font.setPixelSize(std::max(1, qRound(size_ * 0.4)));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, size_, size_), Qt::AlignCenter, initials(name_));
    }
    if (isBot_) {
        const double mark = size_ * 0.4;
        const QRectF box(size_ - mark, size_ - mark, mark, mark);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFFCD75));
        painter.drawEllipse(box);
        QPainterPath star;
        const QPointF c = box.center();
        const double r = mark * 0.36;
        star.moveTo(c.x(), c.y() - r);
        star.quadTo(c, QPointF(c.x() + r, c.y()));
        star.quadTo(c, QPointF(c.x(), c.y() + r));
        star.quadTo(c, QPointF(c.x() - r, c.y()));
        star.quadTo(c, QPointF(c.x(), c.y() - r));
        painter.setBrush(QColor(0x1A1C2C));
        painter.drawPath(star);
    }
}

} // namespace tavren

/*
 * Draws a person's avatar, a pixel sprite or initials on a gradient circle, with an optional bot
 * badge. The widget and other painters go through paint(), which asks rendering() for a kept
 * pixmap; on a miss, render() sets up a transparent image and draw() fills it. The kept pixmaps
 * are shared by the whole process, so the drawing may depend only on what the key holds.
 */
#include "chat/ui/UserAvatar.h"

#include "chat/ui/PixelAvatar.h"
#include "settings/AvatarFace.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavren {

namespace {

// Null, whether no id is set or the lookup finds nothing, is what sends callers to the initials.
const PixelSprite* spriteFor(const std::optional<QString>& avatar)
{
    return avatar ? PixelSprite::named(avatar->toStdString()) : nullptr;
}

// Everything that alters the pixels of a rendering; a new input to draw() needs a field here, or
// people would be shown each other's pictures. Size and ratio are whole hundredths so that they
// compare exactly: 24 points is 2400, a ratio of 1.25 is 125.
struct RenderingKey {
    QString name;
    qint64 size = 0; // hundredths of a point
    QString sprite; // the id of the sprite drawn; empty for initials
    bool isBot = false;
    qint64 ratio = 0; // hundredths

    friend bool operator==(const RenderingKey&, const RenderingKey&) = default;
};

// Covers the same fields as the comparison, as QHash needs equal keys to hash alike.
size_t qHash(const RenderingKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.size, key.sprite, key.isBot, key.ratio);
}

// Enough for every person of a busy room at two sizes; dropped whole when full, which is rare and cheap.
constexpr qsizetype renderingLimit = 2048;

// Created on first use and guarded by no lock, so the avatars have to be painted from one thread.
QHash<RenderingKey, QPixmap>& renderings()
{
    static QHash<RenderingKey, QPixmap> kept;
    return kept;
}

// A four-pointed spark with its centre at `c` and arms of length `r`.
void addSpark(QPainterPath& path, QPointF c, double r)
{
    // Each curve runs from one tip to the next with the centre as its control point, which pulls
    // the sides inward and makes the arms thin.
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c, QPointF(c.x() + r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() + r));
    path.quadTo(c, QPointF(c.x() - r, c.y()));
    path.quadTo(c, QPointF(c.x(), c.y() - r));
}

// "Sparkles" drawn by hand, as every theme draws something else for it: a large spark and two small ones.
void drawSparkles(QPainter& painter, QRectF box)
{
    const double w = box.width();
    QPainterPath sparkles;
    // Centres and arms are fractions of the box's width: in a box 10 wide the large spark is
    // centred at (4.2, 5.8) with arms of 4.2, so it reaches from 0 to 8.4 across.
    addSpark(sparkles, box.topLeft() + QPointF(w * 0.42, w * 0.58), w * 0.42);
    addSpark(sparkles, box.topLeft() + QPointF(w * 0.82, w * 0.2), w * 0.2);
    addSpark(sparkles, box.topLeft() + QPointF(w * 0.86, w * 0.78), w * 0.13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(sparkles);
}

// Points for a font whose em is `pixels` logical pixels on `device`.
double pointsForPixels(double pixels, const QPaintDevice* device)
{
    // A missing device or one that reports no resolution counts as 96 dpi, where 12 pixels come to
    // 12 * 72 / 96 = 9 points.
    const int dpi = device != nullptr && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    return pixels * 72.0 / dpi;
}

} // namespace

UserAvatar::UserAvatar(QString name, double size, bool isBot, std::optional<QString> avatar, QWidget* parent)
    : QWidget(parent)
    , name_(std::move(name))
    , size_(size)
    , isBot_(isBot)
    , avatar_(std::move(avatar))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const PixelSprite* sprite = spriteFor(avatar_);
    setAccessibleName(sprite != nullptr ? QString::fromStdString(sprite->name) : name_);
    setFixedSize(sizeHint());
}

QString UserAvatar::initials(const QString& name)
{
    return AvatarFace::initials(name);
}

QColor UserAvatar::colour(const QString& name)
{
    return AvatarFace::gradient(name).top;
}

// The widget's size, the image's size and the badge's position all rest on the same factor; if
// they differed, the badge would be cut off or leave a gap.
double UserAvatar::badgeOverhang(double size, bool isBot)
{
    return isBot ? size * AvatarFace::badgeOffsetFactor : 0.0;
}

QSize UserAvatar::sizeHint() const
{
    const int side = int(std::ceil(size_ + badgeOverhang(size_, isBot_)));
    return { side, side };
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, { 0, 0 }, name_, size_, isBot_, avatar_);
}

void UserAvatar::paint(QPainter& painter, QPointF origin, const QString& name, double size, bool isBot,
    const std::optional<QString>& avatar)
{
    // The ratio is part of the key, so painting on a denser screen makes a new rendering rather
    // than stretching the old one.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(origin, rendering(name, size, isBot, avatar, ratio));
}

QPixmap UserAvatar::rendering(const QString& name, double size, bool isBot,
    const std::optional<QString>& avatar, qreal devicePixelRatio)
{
    const PixelSprite* sprite = spriteFor(avatar);
    // A sprite hides the name, so every person with the same sprite shares one rendering.
    const RenderingKey key { sprite != nullptr ? QString() : name, qRound64(size * 100),
        sprite != nullptr ? QString::fromStdString(sprite->id) : QString(), isBot,
        qRound64(devicePixelRatio * 100) };
    QHash<RenderingKey, QPixmap>& kept = renderings();
    if (const auto found = kept.constFind(key); found != kept.constEnd())
        return *found;
    // Emptying comes before the insert, so the map never holds more than the limit. Pixmaps
    // already returned stay valid, because QPixmap shares its data by reference count.
    if (kept.size() >= renderingLimit)
        kept.clear();
    const QPixmap made = QPixmap::fromImage(render(name, size, isBot, avatar, devicePixelRatio));
    kept.insert(key, made);
    return made;
}

void UserAvatar::clearRenderings()
{
    renderings().clear();
}

QImage UserAvatar::render(const QString& name, double size, bool isBot, const std::optional<QString>& avatar,
    qreal devicePixelRatio)
{
    const double side = size + badgeOverhang(size, isBot);
    // At least one pixel, since a painter can't open on an empty image. A 24-point picture without
    // a badge at a ratio of 1.5 takes 36 pixels.
    const int pixels = std::max(1, int(std::ceil(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, name, size, isBot, avatar);
    return image;
}

// Works in points with the picture at the origin, and leaves scaling to the device's ratio. The
// badge goes last because it covers part of the picture.
void UserAvatar::draw(
    QPainter& painter, const QString& name, double size, bool isBot, const std::optional<QString>& avatar)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (const PixelSprite* sprite = spriteFor(avatar))
        PixelAvatar::paint(painter, *sprite, { 0, 0 }, size);
    else
        drawInitials(painter, name, size);
    if (isBot)
        drawBadge(painter, size);
}

void UserAvatar::drawInitials(QPainter& painter, const QString& name, double size)
{
    const AvatarFace::Gradient& pair = AvatarFace::gradient(name);
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, pair.top);
    fill.setColorAt(1, pair.bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, size, size));

    const QString text = AvatarFace::initials(name);
    const double padding = size * AvatarFace::initialsPaddingFactor;
    const QRectF box(padding, padding, size - 2 * padding, size - 2 * padding);
    // The family is left at the application's default; the size is given in points, so it is
    // converted for the resolution of the device being painted.
    QFont font;
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(pointsForPixels(AvatarFace::initialsFontSize(text, size), painter.device()));
    // One line: too wide a pair of letters shrinks, down to half the size, rather than wrap or spill.
    const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    // Text 25 wide in a box of 20 is scaled by 20 / 25 = 0.8. Below the minimum scale the text is
    // no longer shrunk and may run past the box.
    if (width > box.width() && width > 0)
        font.setPointSizeF(font.pointSizeF() * std::max(AvatarFace::minimumFontScale, box.width() / width));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void UserAvatar::drawBadge(QPainter& painter, double size)
{
    const double symbol = size * AvatarFace::badgeSymbolFactor;
    const double padding = size * AvatarFace::badgePaddingFactor;
    const double diameter = symbol + 2 * padding;
    const double offset = size * AvatarFace::badgeOffsetFactor;
    // The circle's right and bottom edges land at size + offset, exactly the overhang that
    // badgeOverhang() reserves.
    const QRectF circle(size - diameter + offset, size - diameter + offset, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xAF, 0x52, 0xDE)); // purple
    painter.drawEllipse(circle);
    const QRectF mark = circle.adjusted(padding, padding, -padding, -padding);
    drawSparkles(painter, mark);
}

} // namespace tavren

#include "shell/ui/ShellStyle.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include <array>
#include <optional>
#include <utility>

namespace tavren {

namespace {

constexpr std::array extensionSizes { 8, 16, 32 };
constexpr std::array verticalExtensionSizes { 5, 10, 20 };

// A picture from Qt's resources read as PNG and nothing else, so that no plugin is loaded for it.
QPixmap commonPicture(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// The arrows are read when first drawn, which is seldom: any image reader first lists every image-format
// plugin on disk, and a menu bar made before the first window shows must not wait for that.
class CommonPicturesEngine final : public QIconEngine {
public:
    explicit CommonPicturesEngine(QStringList paths)
        : paths_(std::move(paths))
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pictures().pixmap(size, mode, state);
    }
    // `size` is in device pixels, as QIcon asks for it; the pictures' icon is asked in logical ones.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const qreal ratio = scale > 0 ? scale : 1.0;
        return pictures().pixmap((QSizeF(size) / ratio).toSize(), ratio, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        pictures().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pictures().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return pictures().availableSizes(mode, state);
    }
    bool isNull() override { return paths_.isEmpty(); }
    QIconEngine* clone() const override { return new CommonPicturesEngine(*this); }
    QString key() const override { return QStringLiteral("tavren-common-pictures"); }

private:
    CommonPicturesEngine(const CommonPicturesEngine&) = default;

    const QIcon& pictures()
    {
        if (!pictures_) {
            pictures_.emplace();
            for (const QString& path : std::as_const(paths_)) {
                const QPixmap picture = commonPicture(path);
                if (!picture.isNull())
                    pictures_->addPixmap(picture);
            }
        }
        return *pictures_;
    }

    QStringList paths_;
    std::optional<QIcon> pictures_;
};

// Only the pictures that are there: an icon without any is null, and the base style's is used instead.
template <std::size_t N> QIcon iconFromPictures(const QString& prefix, const std::array<int, N>& sizes)
{
    QStringList paths;
    for (int size : sizes) {
        const QString path = prefix + QString::number(size) + QStringLiteral(".png");
        if (QFile::exists(path))
            paths.append(path);
    }
    if (paths.isEmpty())
        return {};
    return QIcon(new CommonPicturesEngine(std::move(paths)));
}

// As Qt's common style decides it: the option's direction, else the application's.
bool isRightToLeft(const QStyleOption* option)
{
    return option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
}

} // namespace

ShellStyle::ShellStyle(const QString& baseStyleName)
    : QProxyStyle(QStyleFactory::create(baseStyleName))
{
    const QString name = baseStyle()->name().toLower();
    usesCommonPictures_ = name == QLatin1String("fusion") || name == QLatin1String("windows");
}

QIcon ShellStyle::standardIcon(
    StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (usesCommonPictures_
        && (standardIcon == SP_ToolBarHorizontalExtensionButton
            || standardIcon == SP_ToolBarVerticalExtensionButton)) {
        const QIcon icon = extensionIcon(standardIcon, option);
        if (!icon.isNull())
            return icon;
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

QIcon ShellStyle::extensionIcon(StandardPixmap standardIcon, const QStyleOption* option)
{
    const QString folder = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    if (standardIcon == SP_ToolBarVerticalExtensionButton)
        return iconFromPictures(folder + QStringLiteral("toolbar-ext-v-"), verticalExtensionSizes);
    const QString prefix
        = isRightToLeft(option) ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-");
    return iconFromPictures(folder + prefix, extensionSizes);
}

void ShellStyle::install()
{
    QStyle* current = QApplication::style();
    if (qobject_cast<ShellStyle*>(current) || current == nullptr)
        return;
    QApplication::setStyle(new ShellStyle(current->name()));
}

} // namespace tavren

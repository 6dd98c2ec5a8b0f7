#include "shell/ui/ShellStyle.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include <array>

namespace tavren {

namespace {

constexpr std::array extensionSizes { 8, 16, 32 };
constexpr std::array verticalExtensionSizes { 5, 10, 20 };

// A picture from Qt's resources read as PNG and nothing else, so that no plugin is asked about it.
QPixmap commonPicture(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

template <std::size_t N> QIcon iconFromPictures(const QString& prefix, const std::array<int, N>& sizes)
{
    QIcon icon;
    for (int size : sizes) {
        const QPixmap picture = commonPicture(prefix + QString::number(size) + QStringLiteral(".png"));
        if (!picture.isNull())
            icon.addPixmap(picture);
    }
    return icon;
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

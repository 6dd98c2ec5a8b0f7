#pragma once

#include <QProxyStyle>

namespace tavren {

// The application's style: the one Qt would have chosen, drawing exactly as it does, except that the menu
// bar's extension arrows are read as the PNGs they are, and only when first drawn.  Qt's own reader, asked
// for a file it must place by itself, opens every image-format plugin (and libtiff, libwebp, libmng, lcms…)
// just to hear that PNG is built in, and even told the format it lists every plugin on disk; every window
// with a menu bar would otherwise pay that at launch.
class ShellStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Over a new copy of the style named `baseStyleName` (the application's current one, normally).
    explicit ShellStyle(const QString& baseStyleName);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;

    // Puts a ShellStyle over the application's current style, once; a style already replaced is kept.
    static void install();

private:
    static QIcon extensionIcon(StandardPixmap standardIcon, const QStyleOption* option);

    // Only the styles whose arrows are Qt's common pictures; any other style keeps its own.
    bool usesCommonPictures_ = false;
};

} // namespace tavren

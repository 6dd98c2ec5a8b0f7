/*
 * Locates files among the Qt resources built into the program: the root is resolved once, on first
 * use, and a missing root ends the program, while a missing file merely yields an empty string.
 */
#include "TavrenANSI/view/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace tavren {

const Bundle& Bundle::module()
{
    static const Bundle bundle = [] {
        QString path = QStringLiteral(":/") + QLatin1String(name);
        if (!QDir(path).exists())
            qFatal("unable to find bundle named TavrenANSI_TavrenANSI");
        return Bundle(path);
    }();
    return bundle;
}

QString Bundle::url(const QString& resource, const QString& extension) const
{
    QString file = path_ + QLatin1Char('/') + resource + QLatin1Char('.') + extension;
    return QFileInfo::exists(file) ? file : QString();
}

} // namespace tavren

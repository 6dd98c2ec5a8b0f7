#include "TavrenANSI/view/TavrenANSIFonts.h"

#include "TavrenANSI/view/Bundle.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace tavren {
namespace {

void registerBundledFont()
{
    QString file = Bundle::module().url(
        QLatin1String(TavrenANSIFonts::px437Resource), QLatin1String(TavrenANSIFonts::px437Extension));
    if (file.isEmpty())
        return;
    int id = QFontDatabase::addApplicationFont(file);
    if (id < 0)
        return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Debian ships the font as "Px IBM VGA8"; terminal fonts ask for the 8x16 family by its classic name.
    for (const QString& family : families) {
        if (family != QLatin1String(TavrenANSIFonts::px437Family))
            QFont::insertSubstitution(QLatin1String(TavrenANSIFonts::px437Family), family);
    }
}

} // namespace

void TavrenANSIFonts::registerIfNeeded()
{
    static std::once_flag once;
    std::call_once(once, registerBundledFont);
}

} // namespace tavren

/*
 * Checks that the resource bundle holds the font and its licence text, and that registering the
 * font makes its family resolve to glyphs on an 8 by 16 grid. An unknown name must give an empty
 * url.
 */
#include "TavrenANSI/view/Bundle.h"
#include "TavrenANSI/view/TavrenANSIFonts.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using tavren::Bundle;
using tavren::TavrenANSIFonts;

TEST(Bundle, HoldsTheFontAndItsLicence)
{
    const Bundle& bundle = Bundle::module();
    EXPECT_EQ(bundle.path(), ":/TavrenANSI_TavrenANSI.bundle");
    EXPECT_FALSE(bundle.url("Px437_IBM_VGA_8x16", "ttf").isEmpty());
    EXPECT_FALSE(bundle.url("Px437_IBM_VGA_8x16", "copyright").isEmpty());
    EXPECT_TRUE(bundle.url("missing", "ttf").isEmpty());
    QFile licence(bundle.url("Px437_IBM_VGA_8x16", "copyright"));
    ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licence.readAll().contains("CC-BY-SA-4.0"));
}

TEST(TavrenANSIFonts, FamilyResolvesToTheVgaFontAt8By16)
{
    // Four threads register at once and another call follows, so registration must bear both
    // concurrent and repeated calls.
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([] { TavrenANSIFonts::registerIfNeeded(); });
    for (std::thread& caller : callers)
        caller.join();
    TavrenANSIFonts::registerIfNeeded();

    QFont font(QString::fromLatin1(TavrenANSIFonts::px437Family));
    font.setPixelSize(16);
    // QFontInfo reports the font Qt really matched, so a silent fallback to another family fails
    // here.
    QFontInfo info(font);
    EXPECT_EQ(info.family(), "Px IBM VGA8");
    QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('M')), 8);
    EXPECT_EQ(metrics.height(), 16);
}

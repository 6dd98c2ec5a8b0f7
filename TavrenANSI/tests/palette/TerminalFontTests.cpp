/*
 * Checks which font family a TerminalFont really ends up with and the cell size that follows from
 * it. A fixed cellSize overrides measuring; without one, width and line height come from the
 * family that was chosen. Most checks ask QFontInfo for the family in use, since the requested
 * name can differ from it. The measuring tests need DejaVu Sans Mono on the machine, while the
 * choice of family is also tested alone against made-up sets of installed fonts.
 */
#include "TavrenANSI/view/TavrenANSIFonts.h"
#include "TavrenANSI/view/TerminalFont.h"

#include <QFontInfo>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

using tavren::TavrenANSIFonts;
using tavren::TerminalFont;

namespace {

const QString dejaVu = QStringLiteral("DejaVu Sans Mono");

TEST(TerminalFont, BuildingOneRegistersThePackageFont)
{
    // Nothing here registers the font explicitly; constructing the object has to do that before
    // isInstalled is asked.
    TerminalFont vga(QString::fromLatin1(TavrenANSIFonts::px437Family), 16);
    EXPECT_TRUE(TerminalFont::isInstalled(vga.name));
    EXPECT_EQ(QFontInfo(vga.font()).family(), "Px IBM VGA8");
}

TEST(TerminalFont, VgaFontAtSixteenPixelsHasEightBySixteenCells)
{
    TerminalFont vga(QString::fromLatin1(TavrenANSIFonts::px437Family), 16);
    EXPECT_EQ(vga.characterWidth(), 8);
    EXPECT_EQ(vga.lineHeight(), 16);
}

TEST(TerminalFont, FixedCellSizeWinsWhateverTheName)
{
    for (const QString& name : { QStringLiteral("No Such Font"), dejaVu }) {
        // At size 30 neither name would measure 8 by 16, so a match can only come from cellSize.
        TerminalFont font(name, 30);
        font.cellSize = QSizeF(8, 16);
        EXPECT_EQ(font.characterWidth(), 8);
        EXPECT_EQ(font.lineHeight(), 16);
    }
}

TEST(TerminalFont, UnknownNamesAndMenloMeasureTheFallback)
{
    TerminalFont fallback(dejaVu, 12);
    // Without DejaVu Sans Mono the comparisons below would say nothing about the fallback, so the
    // test stops here.
    ASSERT_EQ(QFontInfo(fallback.font()).family(), dejaVu);
    for (const QString& name : { QStringLiteral("No Such Font"), QStringLiteral("Menlo") }) {
        TerminalFont font(name, 12);
        EXPECT_EQ(QFontInfo(font.font()).family(), dejaVu) << name.toStdString();
        EXPECT_EQ(font.characterWidth(), fallback.characterWidth());
        EXPECT_EQ(font.lineHeight(), fallback.lineHeight());
    }
    // A proportional font's width is unrounded; the line height is whole.
    EXPECT_GT(fallback.characterWidth(), 5);
    // Equal to its own ceiling means the height is a whole number.
    EXPECT_EQ(fallback.lineHeight(), std::ceil(fallback.lineHeight()));
    // The size counts pixels, not points.
    EXPECT_EQ(QFontInfo(fallback.font()).pixelSize(), 12);
}

TEST(TerminalFont, FamilyChainEndsAtTheSystemFixedFont)
{
    // Menlo is passed over even when it is installed, and an empty request goes straight to DejaVu
    // Sans Mono. An empty result means that neither family is available.
    struct Case {
        const char* requested;
        std::set<QString> installed;
        QString expected;
    };
    const Case cases[] = {
        { "Terminus", { "Terminus", dejaVu }, "Terminus" },
        { "Terminus", { dejaVu }, dejaVu },
        { "Menlo", { "Menlo", dejaVu }, dejaVu },
        { "Terminus", {}, QString() },
        { "", { dejaVu }, dejaVu },
    };
    for (const Case& c : cases) {
        // The lookup is passed in as a function, so the outcome does not depend on the fonts of
        // the machine running the test.
        QString chosen = TerminalFont::chooseFamily(QString::fromLatin1(c.requested),
            [&](const QString& family) { return c.installed.count(family) != 0; });
        EXPECT_EQ(chosen, c.expected) << c.requested;
    }
}

TEST(TerminalFont, StandardSizesAreBuiltOnce)
{
    // Equal addresses prove that repeated calls return the same object.
    EXPECT_EQ(&TerminalFont::standard(), &TerminalFont::standard());
    EXPECT_EQ(TerminalFont::standard().size, 12);
    EXPECT_EQ(TerminalFont::small().size, 9);
    EXPECT_EQ(TerminalFont::large().size, 14);
    for (const TerminalFont* font :
        { &TerminalFont::standard(), &TerminalFont::small(), &TerminalFont::large() }) {
        EXPECT_EQ(font->name, dejaVu);
        EXPECT_FALSE(font->cellSize);
    }
    EXPECT_LT(TerminalFont::small().lineHeight(), TerminalFont::large().lineHeight());
}

} // namespace

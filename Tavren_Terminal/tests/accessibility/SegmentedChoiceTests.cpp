// A segmented choice as a screen reader and a keyboard user meet it, and as it is drawn: radio buttons that
// say which one is chosen, arrow keys that move the choice, the chosen segment filled with the highlight in
// a light and a dark palette.
#include "favorites/ui/QuickConnectPopover.h"
#include "platform/ui/SegmentButton.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// Three segments side by side in a window of their own. The layout makes the segments children of
// window, which deletes them, so the vector only borrows them and the pointers are good for as
// long as the struct lives.
struct SegmentWindow {
    SegmentWindow()
    {
        auto* row = new QHBoxLayout(&window);
        row->setSpacing(0);
        for (const QString& title : { u"Telnet"_s, u"SSH"_s, u"Shell"_s }) {
            segments.push_back(new SegmentButton(title));
            row->addWidget(segments.back());
        }
        // Grouped once all three exist; their order here is the order in which the tests expect
        // the arrow keys to walk them.
        group = groupSegments({ segments[0], segments[1], segments[2] }, &window);
    }

    QWidget window;
    std::vector<SegmentButton*> segments;
    QButtonGroup* group = nullptr;
};

// Sum of the red, green and blue differences, from 0 for equal colours to 765 for black against
// white; alpha is left out. From (0x35, 0x84, 0xe4) to (0x35, 0x35, 0x35) it is 0 + 79 + 175 =
// 254.
int colourDistance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QPalette darkSegmentPalette()
{
    // The two colours are the button's and the window's, and Qt derives the other roles from them.
    // The roles set below replace derived ones, in the active, inactive and disabled groups alike.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

TEST(SegmentedChoiceTest, EachSegmentIsAnnouncedAsARadioButtonThatSaysWhetherItIsChosen)
{
    SegmentWindow shown;
    shown.window.show();
    // The middle segment is clicked, so an answer that simply favoured the first or the last one
    // would fail.
    shown.segments[1]->click();
    for (std::size_t i = 0; i < shown.segments.size(); ++i) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(shown.segments[i]);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::RadioButton) << i;
        EXPECT_EQ(node->state().checked, i == 1) << i;
        EXPECT_TRUE(node->state().focusable) << i;
    }
    EXPECT_EQ(shown.group->checkedButton(), shown.segments[1]);
    shown.segments[1]->click();
    EXPECT_EQ(shown.group->checkedButton(), shown.segments[1]) << "a second click leaves the choice made";
}

TEST(SegmentedChoiceTest, TheArrowKeysMoveTheChoiceAndStopAtTheEnds)
{
    SegmentWindow shown;
    shown.window.show();
    shown.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    shown.segments[0]->setFocus(Qt::TabFocusReason);
    // Connected after the window is set up, so only clicks caused by the keys below are counted.
    QSignalSpy clicks(shown.group, &QButtonGroup::buttonClicked);
    struct Step {
        Qt::Key key;
        int chosen;
    };
    // Starting at 0 the choice goes 1, 2, 2, 1, 0, 1. The third Right finds the last segment
    // already chosen and stays there, so six keys make five moves and the spy counts five clicks.
    for (const Step step : { Step { Qt::Key_Right, 1 }, Step { Qt::Key_Right, 2 }, Step { Qt::Key_Right, 2 },
             Step { Qt::Key_Left, 1 }, Step { Qt::Key_Up, 0 }, Step { Qt::Key_Down, 1 } }) {
        // Sent to whatever has the focus, because the focus moves along with the choice; a fixed
        // target would stop following it after the first step.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(shown.group->checkedButton(), shown.segments[step.chosen])
            << step.key << " " << step.chosen;
        EXPECT_TRUE(shown.segments[step.chosen]->hasFocus()) << step.key << " " << step.chosen;
    }
    EXPECT_EQ(clicks.size(), 5) << "a choice moved by a key is a click, as the views listen for";
}

TEST(SegmentedChoiceTest, TheChosenSegmentIsFilledWithTheHighlightInLightAndDarkPalettes)
{
    for (const QPalette& palette : { QApplication::style()->standardPalette(), darkSegmentPalette() }) {
        SegmentWindow shown;
        shown.window.setPalette(palette);
        shown.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
        // Inside the frame, clear of the centred title.
        const auto fill = [](SegmentButton* segment) {
            return segment->grab().toImage().pixelColor(6, segment->height() / 2);
        };
        const QColor highlight = palette.color(QPalette::Highlight);
        const QColor button = palette.color(QPalette::Button);
        // Nothing is clicked in this test, so it relies on the first segment being the chosen one
        // from the start.
        const QColor chosen = fill(shown.segments[0]);
        const QColor other = fill(shown.segments[1]);
        // Compared by nearness, not equality, since a style may shade the fill; each colour only
        // has to be closer to its own role than to the other one.
        EXPECT_LT(colourDistance(chosen, highlight), colourDistance(chosen, button))
            << chosen.name().toStdString();
        EXPECT_LT(colourDistance(other, button), colourDistance(other, highlight))
            << other.name().toStdString();
    }
}

TEST(SegmentedChoiceTest, QuickConnectsProtocolsAreOneChoice)
{
    QuickConnectPopover popover;
    popover.show();
    int radios = 0;
    int chosen = 0;
    for (auto* segment : popover.findChildren<SegmentButton*>()) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(segment);
        // Each comparison adds 0 or 1. At least two radio buttons with exactly one checked make a
        // single choice, however many protocols are offered.
        radios += node->role() == QAccessible::RadioButton;
        chosen += node->state().checked;
    }
    EXPECT_GE(radios, 2);
    EXPECT_EQ(chosen, 1);
}

} // namespace
} // namespace tavren

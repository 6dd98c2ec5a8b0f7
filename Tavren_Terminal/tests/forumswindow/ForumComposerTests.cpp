// The colour composer's text view offscreen: what it writes after the user's changes, and what it never
// writes back when a text is given to it.

#include "forums/ui/ANSIComposerController.h"
#include "forums/ui/ANSIComposerToolbar.h"
#include "forums/ui/ComposerTextView.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// Drives a shown, focused ComposerTextView with real key events and with colours sent through an
// ANSIComposerController, then compares the result with exact strings. The fixture links the two
// once, so a colour applied to the controller lands in the view's selection or, without one, in
// what is typed next. Text comes out through ansiText(), colour codes included, while
// toPlainText() gives the bare characters. Changes are announced by ansiTextChanged, which some
// tests count with a spy.
class ForumComposerTest : public testing::Test {
protected:
    ForumComposerTest()
    {
        view.resize(400, 200);
        view.show();
        view.setFocus();
        controller.setTextView(&view);
    }
    void selectComposerText(int from, int to)
    {
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    // Declared before the controller, so it is destroyed after it: the controller still has a live
    // view when it goes.
    ComposerTextView view;
    ANSIComposerController controller;
};

TEST_F(ForumComposerTest, ALoadedTextGoesBackUnchangedUntilTheFirstEdit)
{
    // The spy is in place before the text is loaded, so a signal sent by the loading itself would
    // be counted.
    QSignalSpy written(&view, &ComposerTextView::ansiTextChanged);
    const QString received = u"\x1b[1;44;33mold\x1b[5m style\x1b[m"_s;
    view.setANSIText(received);
    EXPECT_EQ(written.count(), 0);
    EXPECT_EQ(view.ansiText(), received);
    EXPECT_EQ(view.toPlainText(), u"old style"_s);

    // The expected count of one covers both keys: moving the caret announces nothing, the typed
    // character announces once.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&view, u"!"_s);
    ASSERT_EQ(written.count(), 1);
    // From the first edit on, the composer's own form: the colour kept, the background and blink gone; the
    // caret moved behind yellow text types in yellow.
    EXPECT_EQ(view.ansiText(), u"\x1b[0;1;33mold style!\x1b[0m"_s);
}

TEST_F(ForumComposerTest, ColoursApplyToTheSelectionAndToWhatIsTypedNext)
{
    QTest::keyClicks(&view, u"Hi there"_s);
    // Positions 3 to 8 of "Hi there" are "there"; the caret ends up behind the last letter.
    selectComposerText(3, 8);
    QSignalSpy written(&view, &ComposerTextView::ansiTextChanged);
    controller.applyColour(1);
    // At least one signal is asked for, not an exact number, so a colour change may reach the view
    // in several steps.
    EXPECT_GE(written.count(), 1);
    EXPECT_EQ(view.ansiText(), u"Hi \x1b[0;31mthere\x1b[0m"_s);

    QTextCursor end = view.textCursor();
    end.movePosition(QTextCursor::End);
    view.setTextCursor(end);
    // Nothing is selected now, so the colour waits for the next character. Colour 11 is 8 + 3 and
    // is written as bold plus 33, where colour 1 was plain 31.
    controller.applyColour(11);
    QTest::keyClicks(&view, u"!"_s);
    EXPECT_EQ(view.ansiText(), u"Hi \x1b[0;31mthere\x1b[0;1;33m!\x1b[0m"_s);

    // Default Color on a selection removes its colour.
    selectComposerText(0, 9);
    // With the last coloured run gone the closing reset disappears too: a text without colours
    // carries no codes.
    controller.applyColour(std::nullopt);
    EXPECT_EQ(view.ansiText(), u"Hi there!"_s);
}

TEST_F(ForumComposerTest, ALineBreakTakesTheColourOfTheCharacterBeforeIt)
{
    controller.applyColour(2);
    QTest::keyClicks(&view, u"a"_s);
    // The break falls inside the green run. If it had no colour, the text would come out as two
    // runs with a reset around the line break.
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClicks(&view, u"b"_s);
    EXPECT_EQ(view.ansiText(), u"\x1b[0;32ma\nb\x1b[0m"_s);
}

TEST_F(ForumComposerTest, CtrlEnterSubmitsAndReturnBreaksTheLine)
{
    int submits = 0;
    QTest::keyClicks(&view, u"x"_s);
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier); // no action: swallowed
    EXPECT_EQ(view.toPlainText(), u"x"_s);
    view.onSubmit = [&] { ++submits; };
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
    // The keypad's Enter has a key code of its own and arrives with the keypad modifier, so it
    // needs its own check beside Return.
    QTest::keyClick(&view, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(submits, 2);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.toPlainText(), u"x\n"_s);
    EXPECT_EQ(submits, 2);
}

TEST_F(ForumComposerTest, PasteTakesPlainTextInTheTypingColour)
{
    controller.applyColour(4);
    auto* rich = new QMimeData; // the clipboard takes it
    // The clipboard offers red bold HTML and plain text together. The blue result, code 34 from
    // colour 4, shows that neither the markup's colour nor its weight got in.
    rich->setHtml(u"<b style='color:red'>bold</b>"_s);
    rich->setText(u"bold"_s);
    QApplication::clipboard()->setMimeData(rich);
    view.paste();
    // The clipboard is shared by the whole application, so its content would otherwise reach later
    // tests.
    QApplication::clipboard()->clear();
    EXPECT_EQ(view.ansiText(), u"\x1b[0;34mbold\x1b[0m"_s);
}

TEST_F(ForumComposerTest, EmptyingFromOutsideClearsTheViewAndTheTypingColour)
{
    controller.applyColour(9);
    QTest::keyClicks(&view, u"sent"_s);
    ASSERT_EQ(view.ansiText(), u"\x1b[0;1;31msent\x1b[0m"_s);
    // Emptying must also drop colour 9; otherwise "next" would come out wrapped in bold red codes,
    // as "sent" did.
    view.setANSIText({});
    EXPECT_EQ(view.toPlainText(), u""_s);
    QTest::keyClicks(&view, u"next"_s);
    EXPECT_EQ(view.ansiText(), u"next"_s);
}

TEST_F(ForumComposerTest, TheToolbarOffersTheDefaultAndFifteenColoursByName)
{
    ANSIComposerToolbar toolbar(controller, u"Ctrl+Enter to send"_s);
    QStringList titles;
    for (QAction* action : toolbar.colourMenu()->actions())
        titles.append(action->isSeparator() ? u"-"_s : action->text());
    // Black is not offered. A colour's place in the menu is its number plus one, because the
    // default and the separator come first: Red, 1, is action 2 and Green, 2, is action 3.
    EXPECT_EQ(titles,
        QStringList({ "Default Color", "-", "Red", "Green", "Brown", "Blue", "Magenta", "Cyan", "Light Gray",
            "Dark Gray", "Light Red", "Light Green", "Yellow", "Light Blue", "Light Magenta", "Light Cyan",
            "White" }));
    EXPECT_EQ(toolbar.colourButton()->toolTip(), QString::fromUtf8(ANSIComposerToolbar::colourTip));
    EXPECT_EQ(toolbar.emojiButton()->toolTip(), QString::fromUtf8(ANSIComposerToolbar::emojiTip));
    EXPECT_EQ(toolbar.hint()->text(), u"Ctrl+Enter to send"_s);

    // A colour chosen from the menu reaches the view through the controller, and none once it is gone.
    toolbar.colourMenu()->actions()[3]->trigger(); // Green
    QTest::keyClicks(&view, u"g"_s);
    EXPECT_EQ(view.ansiText(), u"\x1b[0;32mg\x1b[0m"_s);
    {
        // The view dies at the end of this block without the controller being told, so the
        // controller has to notice by itself and report no view.
        auto gone = std::make_unique<ComposerTextView>();
        controller.setTextView(gone.get());
    }
    EXPECT_EQ(controller.textView(), nullptr);
    // Choosing Red with no view must do nothing; a pointer kept to the destroyed view would be
    // used here.
    toolbar.colourMenu()->actions()[2]->trigger(); // nothing to act on
}

TEST(ForumComposerSymbols, TheToolbarAndCardSymbolsHaveDrawingsOfTheirOwn)
{
    // Two separate conditions are checked for each name: that a bundled drawing exists, and that
    // drawing it at 16 pixels gives a pixmap with content.
    for (const char* name : { "paintpalette", "face.smiling", "arrowshape.turn.up.left", "ellipsis" }) {
        EXPECT_TRUE(hasBundledSymbol(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(symbolPixmap(QString::fromLatin1(name), 16, Qt::black).isNull()) << name;
    }
}

} // namespace
} // namespace tavren

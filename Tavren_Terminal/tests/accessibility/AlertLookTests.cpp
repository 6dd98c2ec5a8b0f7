// Alerts as the user sees them: a destructive button in the palette's red, light or dark, with Cancel still
// the default; the alert's kind shown by a one-colour symbol in its hue rather than the theme's picture
// (a light bulb for "information").
#include "boardsession/ui/BlockConfirmation.h"
#include "boardsession/ui/ReportSentAlert.h"
#include "platform/ui/AlertDecoration.h"
#include "platform/ui/NamedColor.h"
#include "register/ui/DeleteAccountButton.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// The two constructor colours are the button and the window, from which QPalette works out the
// other roles. The text and highlight colours are then set outright, so they do not depend on that
// calculation.
QPalette darkAlertPalette()
{
    QPalette dark(QColor(45, 45, 48), QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    return dark;
}

// One way to bring up an alert with a destructive button. `open` shows it over the given window
// and returns it, and `destructive` is the exact text by which the button is found.
struct AlertCase {
    const char* what;
    std::function<QMessageBox*(QWidget&)> open;
    QString destructive;
};

const QList<AlertCase>& destructiveAlerts()
{
    static const QList<AlertCase> cases {
        { "block",
            [](QWidget& parent) {
                auto* box = new BlockConfirmation(u"mallory"_s, {}, &parent);
                box->open();
                return box;
            },
            u"Block"_s },
        { "delete account",
            [](QWidget& parent) {
                auto* button = new DeleteAccountButton(
                    { u"Owl Board"_s, u"127.0.0.1"_s, 2323, false }, std::nullopt, {}, &parent);
                button->setCredentials(u"alice"_s, u"secret"_s);
                // click() runs its handlers before it returns, so the confirmation can be asked
                // for on the next line.
                button->button().click();
                return button->confirmation();
            },
            u"Delete Account"_s },
    };
    return cases;
}

TEST(AlertLookTest, TheDestructiveButtonIsRedInLightAndDarkPalettesAndCancelStaysTheDefault)
{
    // Installed before the first alert opens, so that each alert below is shown with the
    // decoration in place.
    installAlertDecoration();
    const QPalette before = QApplication::palette();
    // The application's palette, as a desktop's dark theme sets it: an alert is a window of its own.
    for (const QPalette& palette : { QApplication::style()->standardPalette(), darkAlertPalette() }) {
        QApplication::setPalette(palette);
        for (const AlertCase& alert : destructiveAlerts()) {
            // A new window for each case: the alert's owner is created as its child and goes with
            // it at the end of the round.
            QWidget window;
            window.show();
            QMessageBox* box = alert.open(window);
            ASSERT_NE(box, nullptr) << alert.what;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box)) << alert.what;
            // Taken from the palette under test, so the expected red follows the light or dark
            // variant instead of being one fixed value.
            const QColor red = namedColor(NamedColor::red, palette);
            QAbstractButton* destructive = nullptr;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == alert.destructive)
                    destructive = button;
            ASSERT_NE(destructive, nullptr) << alert.what;
            EXPECT_EQ(destructive->palette().color(QPalette::ButtonText), red) << alert.what;
            // Three things must hold: a default button exists, it is not the destructive one, and
            // its text is not red. The last catches a decoration that colours every button.
            ASSERT_NE(box->defaultButton(), nullptr) << alert.what;
            EXPECT_NE(box->defaultButton(), destructive) << alert.what;
            EXPECT_NE(box->defaultButton()->palette().color(QPalette::ButtonText), red) << alert.what;
            box->close();
        }
    }
    QApplication::setPalette(before);
}

// Every opaque pixel of the alert's picture, in one colour.
QList<QColor> alertPictureColours(QMessageBox& box)
{
    // This is the object name Qt gives the icon label inside a QMessageBox. A missing label or an
    // empty pixmap yields an empty list, which the tests read as no picture.
    auto* label = box.findChild<QLabel*>(u"qt_msgboxex_icon_label"_s);
    QList<QColor> colours;
    if (!label || label->pixmap().isNull())
        return colours;
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // Half-transparent edge pixels are passed over, because smoothing and rounding can shift their
    // colour. Each remaining colour is listed once, so a picture in a single hue gives one entry
    // however many pixels it has.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() == 255 && !colours.contains(pixel))
                colours.append(pixel);
    return colours;
}

TEST(AlertLookTest, TheKindIsShownInItsHueAndKeptForScreenReaders)
{
    installAlertDecoration();
    QWidget window;
    window.show();
    auto* sent = new ReportSentAlert(&window);
    sent->open();
    auto* block = new BlockConfirmation(u"mallory"_s, {}, &window);
    block->open();
    const struct {
        QMessageBox* box;
        QMessageBox::Icon kind;
        NamedColor hue;
    } cases[] = { { sent, QMessageBox::Information, NamedColor::accent },
        { block, QMessageBox::Warning, NamedColor::orange } };
    for (const auto& alert : cases) {
        // The icon kind must survive the change of picture, since it is what tells the alert's
        // meaning without the colours.
        EXPECT_EQ(alert.box->icon(), alert.kind);
        const QList<QColor> colours = alertPictureColours(*alert.box);
        // Comparing with a list of one checks two things together: the hue is right and no second
        // colour occurs. An empty list, meaning no picture, fails as well.
        EXPECT_EQ(colours, QList<QColor> { namedColor(alert.hue, alert.box->palette()) }) << int(alert.kind);
    }

    // The counterpart: with NoIcon there is no kind to show, and the decoration must not add a
    // symbol.
    auto* plain = new QMessageBox(QMessageBox::NoIcon, u"About"_s, u"Text"_s, QMessageBox::Ok, &window);
    plain->open();
    EXPECT_TRUE(alertPictureColours(*plain).isEmpty()) << "an alert without a kind keeps no picture";
}

} // namespace
} // namespace tavren

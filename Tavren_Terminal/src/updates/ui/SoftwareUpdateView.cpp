/*
 * Switches one panel in a layout between a progress display, an offer and a status report,
 * according to a local checking flag and the checker's published result. The checker's change
 * signal, the start of a check and its completion lead to follow(), which picks the content and
 * swaps the panel. The flag outranks an available release, and a release outranks an error. Two
 * free functions walk the application's top-level windows, one to close the update window and one
 * to end the program.
 */
#include "updates/ui/SoftwareUpdateView.h"

#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "updates/AppSelfInstaller.h"
#include "updates/UpdateChecker.h"
#include "updates/ui/UpdateAvailableView.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::StringLiterals;

namespace {

// The text is taken as plain, so an error message with angle brackets is shown as written instead
// of being read as markup.
QLabel* centred(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void paint(QLabel& label, const QColor& color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace

SoftwareUpdateView::SoftwareUpdateView(
    UpdateChecker& checker, AppSelfInstaller& installer, bool checking, QWidget* parent)
    : QWidget(parent)
    , checker_(checker)
    , installer_(installer)
{
    // The layout has to exist before either branch below, since follow() adds its panel to it at
    // once.
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The layout's minimum becomes this widget's own, so the view cannot be squeezed below the
    // panel it shows.
    layout_->setSizeConstraint(QLayout::SetMinimumSize);
    connect(&checker_, &UpdateChecker::changed, this, &SoftwareUpdateView::follow);
    if (checking)
        startCheck();
    else
        follow();
}

QString SoftwareUpdateView::headlineFor(const UpdateChecker& checker)
{
    if (!checker.lastError())
        return u"You're up to date"_s;
    // An exact match with the checker's own text separates a missing setup from a failed attempt;
    // other errors share the general headline.
    return checker.lastError() == QLatin1String(UpdateChecker::notConfigured)
        ? u"Updates aren't set up"_s
        : u"Couldn't check for updates"_s;
}

QString SoftwareUpdateView::upToDateMessage(qint64 build)
{
    return u"Tavren Terminal build "_s + QString::number(build) + u" is the newest version available."_s;
}

void SoftwareUpdateView::startCheck()
{
    // Set before follow(), which reads it, so that the progress panel is up before the check
    // begins.
    checking_ = true;
    follow();
    // The result may come after this view is gone; the guarded pointer is null by then and the
    // callback leaves at once.
    QPointer<SoftwareUpdateView> view(this);
    // Two checks may overlap (the one of the opening and the menu's); each ends the progress display.
    checker_.check([view](const std::optional<UpdateRelease>&) {
        if (!view)
            return;
        view->checking_ = false;
        view->follow();
    });
}

void SoftwareUpdateView::follow()
{
    const Content wanted = checking_ ? Content::checking
        : checker_.available()       ? Content::offer
                                     : Content::status;
    // An offer that is still the same keeps its view, and with it the state of an install.
    if (wanted == Content::offer && content_ == Content::offer && offer_ && shown_) {
        // The build number alone decides: with 512 on show, another signal for 512 changes
        // nothing, while 513 replaces the view.
        if (offer_->property("offeredBuild").toLongLong() == checker_.available()->build)
            return;
    }
    if (shown_) {
        // Hidden at once so that it takes no room beside its successor, but deleted from the event
        // loop, because this call may come out of a signal that is still being handled.
        shown_->hide();
        shown_->deleteLater();
    }
    content_ = wanted;
    // Cleared for the other contents too, so offer() gives null unless an offer is on show.
    offer_ = nullptr;
    switch (wanted) {
    case Content::checking:
        shown_ = makeChecking();
        break;
    case Content::offer: {
        auto* offer = new UpdateAvailableView(
            *checker_.available(), checker_.releaseNotes(), [] { closeSoftwareUpdateWindow(); }, installer_,
            this);
        offer->setProperty("offeredBuild", checker_.available()->build);
        offer_ = offer;
        shown_ = offer;
        break;
    }
    case Content::status:
        shown_ = makeStatus();
        break;
    }
    layout_->addWidget(shown_);
    shown_->show();
}

QWidget* SoftwareUpdateView::makeChecking()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(u"checkingPanel"_s);
    panel->setFixedSize(360, 160);
    auto* column = new QVBoxLayout(panel);
    column->setSpacing(12);
    column->addStretch(1);
    auto* indicator = new QProgressBar(panel);
    // A range of zero to zero makes the bar a busy indicator, which needs no measure of progress.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedSize(120, 10);
    column->addWidget(indicator, 0, Qt::AlignHCenter);
    QLabel* text = centred(u"Checking for updates…"_s, panel);
    paint(*text, namedColor(NamedColor::secondary, palette()));
    column->addWidget(text);
    column->addStretch(1);
    return panel;
}

QWidget* SoftwareUpdateView::makeStatus()
{
    const std::optional<QString>& error = checker_.lastError();
    auto* panel = new QWidget(this);
    panel->setObjectName(u"statusPanel"_s);
    panel->setFixedWidth(360);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    auto* symbol = new QLabel(panel);
    symbol->setObjectName(u"statusSymbol"_s);
    const QString name = error ? u"exclamationmark.triangle"_s : u"checkmark.circle"_s;
    symbol->setProperty("symbol", name);
    symbol->setPixmap(symbolPixmap(name, 36,
        namedColor(error ? NamedColor::orange : NamedColor::green, palette()), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    QLabel* headline = centred(headlineFor(checker_), panel);
    headline->setObjectName(u"headline"_s);
    QFont bold = headline->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    headline->setFont(bold);
    column->addWidget(headline);
    QLabel* message = centred(error ? *error : upToDateMessage(checker_.runningBuild()), panel);
    message->setObjectName(u"message"_s);
    paint(*message, namedColor(NamedColor::secondary, palette()));
    column->addWidget(message);
    column->addSpacing(6);
    auto* ok = new QPushButton(u"OK"_s, panel);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, panel, [] { closeSoftwareUpdateWindow(); });
    // A default button answers these keys only inside a QDialog; the shortcuts let the main and
    // the keypad Enter key press it without one.
    for (const int key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* enter = new QShortcut(QKeySequence(key), panel);
        connect(enter, &QShortcut::activated, ok, &QPushButton::animateClick);
    }
    column->addWidget(ok, 0, Qt::AlignHCenter);
    return panel;
}

void closeSoftwareUpdateWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName().startsWith(u"software-update"_s)) {
            // The search ends with the first match, so the list's raw pointers are not used again
            // after a window has closed.
            window->close();
            return;
        }
    }
}

void endForUpdate()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
    QApplication::closeAllWindows();
    // closeAllWindows() stops when a window refuses to close, so what is still visible tells
    // whether the program may quit.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            return;
    }
    QCoreApplication::quit();
}

} // namespace tavren

/*
 * Lets the user search the terminal through a text field, a match counter and buttons. The screen
 * owns the query, the matches and the current position: input here calls the screen, and its
 * change notifications bring the field, counter and buttons up to date. Because the query travels
 * both ways, a flag marks changes that began in the field, and the field is rewritten only when
 * its text differs.
 */
#include "TavrenANSI/view/FindBarView.h"

#include "TavrenANSI/view/SymbolIcon.h"
#include "TavrenANSI/view/TerminalViewFrame.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace tavren {
namespace {

QFont monospaced(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

QToolButton* symbolButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(SymbolIcon::icon(symbol));
    button->setAutoRaise(true);
    // Clicking a button leaves the keyboard in the text field, so typing can go on between jumps.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; color: white; }"));
    return button;
}

} // namespace

FindBarView::FindBarView(ANSIScreen& screen, QWidget* parent)
    : QWidget(parent)
    , screen_(screen)
    , field_(new QLineEdit(this))
    , counter_(new QLabel(this))
    , previous_(symbolButton(QStringLiteral("chevron.up"), QStringLiteral("findPrevious"), this))
    , next_(symbolButton(QStringLiteral("chevron.down"), QStringLiteral("findNext"), this))
    , close_(symbolButton(QStringLiteral("xmark"), QStringLiteral("findClose"), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(8);

    field_->setObjectName(QStringLiteral("findField"));
    field_->setPlaceholderText(QStringLiteral("Find..."));
    field_->setAccessibleName(QStringLiteral("Find"));
    field_->setFont(monospaced(13));
    field_->setFrame(false);
    const QColor fieldColor = TerminalViewColors::findField();
    field_->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: rgba(%1, %2, %3, %4);"
                                         " border-radius: 4px; padding: 4px 8px; }")
                              .arg(fieldColor.red())
                              .arg(fieldColor.green())
                              .arg(fieldColor.blue())
                              .arg(fieldColor.alpha()));
    counter_->setObjectName(QStringLiteral("findCounter"));
    previous_->setAccessibleName(QStringLiteral("Previous Match"));
    next_->setAccessibleName(QStringLiteral("Next Match"));
    close_->setAccessibleName(QStringLiteral("Close Find Bar"));
    counter_->setFont(monospaced(10));

    layout->addWidget(field_, 1);
    layout->addWidget(counter_);
    layout->addWidget(previous_);
    layout->addWidget(next_);
    layout->addWidget(close_);

    // textEdited fires for the user's edits and not for setText(), so writing the screen's query
    // into the field does not start another search.
    connect(field_, &QLineEdit::textEdited, this, &FindBarView::queryEdited);
    connect(field_, &QLineEdit::returnPressed, this, [this] { screen_.nextMatch(); });
    connect(previous_, &QToolButton::clicked, this, [this] { screen_.previousMatch(); });
    connect(next_, &QToolButton::clicked, this, [this] { screen_.nextMatch(); });
    connect(close_, &QToolButton::clicked, this, [this] { screen_.hideFindBar(); });

    subscription_ = screen_.subscribe([this](const ANSIScreen::Change& change) { screenChanged(change); });
    refresh();
}

FindBarView::~FindBarView() = default;

// Passes typed text to the screen and then searches once. The flag is up while the query is set,
// so that screenChanged() does not take the notification for a query from elsewhere; this relies
// on the notification arriving before setSearchQuery() returns.
void FindBarView::queryEdited(const QString& text)
{
    searching_ = true;
    screen_.setSearchQuery(text.toStdString());
    searching_ = false;
    screen_.performSearch();
}

void FindBarView::screenChanged(const ANSIScreen::Change& change)
{
    if (change.contains(ANSIScreen::Field::searchQuery) && !searching_) {
        const QString query = QString::fromStdString(screen_.searchQuery());
        if (query != field_->text()) {
            // The query a caller sets while the bar shows is searched like a typed one; the one that
            // opening the bar sets is searched by the opening itself.
            bool shown = isVisible();
            field_->setText(query);
            if (shown && !change.contains(ANSIScreen::Field::isFindBarVisible))
                screen_.performSearch();
        }
    }
    // Runs after the field has been brought in line above, so refresh() normally has just the
    // counter and buttons left to change.
    if (change.contains(ANSIScreen::Field::searchQuery) || change.contains(ANSIScreen::Field::searchMatches)
        || change.contains(ANSIScreen::Field::currentMatchIndex))
        refresh();
}

// Brings the controls in line with the screen; calling it again without a change has no further
// effect.
void FindBarView::refresh()
{
    const QString query = QString::fromStdString(screen_.searchQuery());
    // setText() moves the text cursor to the end and clears the undo history, so it must not run
    // while the user edits unchanged text.
    if (query != field_->text())
        field_->setText(query);
    const auto count = static_cast<long long>(screen_.searchMatches().size());
    std::optional<long long> current;
    if (screen_.currentMatchIndex())
        current = *screen_.currentMatchIndex();
    // The helper decides from the query, the number of matches and the current one, which may be
    // absent. Without a result the counter is hidden.
    auto text = TerminalViewText::findCounter(query.isEmpty(), count, current);
    counter_->setVisible(text.has_value());
    if (text) {
        counter_->setText(text->text);
        counter_->setStyleSheet(
            text->gray ? QStringLiteral("color: rgb(142, 142, 147);") : QStringLiteral("color: white;"));
    }
    // With no matches there is nowhere to jump, so both buttons are disabled.
    previous_->setEnabled(count > 0);
    next_->setEnabled(count > 0);
}

void FindBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TerminalViewColors::findBar());
}

// Updates the controls before taking the keyboard, so the field already holds the screen's query
// when typing begins.
void FindBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    field_->setFocus(Qt::OtherFocusReason);
}

} // namespace tavren

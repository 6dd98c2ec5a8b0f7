/*
 * An address input that grows with its text and drops a list of suggestions below itself. An edit
 * runs through textEdited, which normalises the text, announces it, fits the height and recomputes
 * the suggestions; these open or close the panel. Keys reach the panel first through Editor, and
 * the field filters the whole application's events while the panel is open to notice clicks
 * elsewhere. The rewriting_ flag marks text set by the code, so it is not handled as typing.
 * suggestions_ and selectedIndex_ describe the open list and are reset together by hidePanel.
 */
#include "mail/ui/AutocompleteField.h"

#include "mail/AddressCompletion.h"
#include "mail/ContactsHelper.h"
#include "mail/MailSession.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// The text view: its keys go to the list first.
class AutocompleteField::Editor final : public QPlainTextEdit {
public:
    explicit Editor(AutocompleteField* owner)
        : QPlainTextEdit(owner)
        , owner_(owner)
    {
    }

protected:
    // Offers an unmodified key to the suggestion list, then keeps Return from breaking the line,
    // and leaves the rest to the text view. Shift does not count as a modifier here, so
    // Shift+Return adds no line break either.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && owner_->handleKey(key))
            return;
        if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)) {
            owner_->focusNext(); // never a line break in the field
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    // Without the focus no key could reach the list, so it closes. The list itself takes no focus,
    // so clicking a row does not end up here before the row is accepted.
    void focusOutEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        owner_->hidePanel();
    }

private:
    AutocompleteField* owner_;
};

AutocompleteField::AutocompleteField(
    const QString& label, MailSession* session, ContactsHelper* contacts, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , contacts_(contacts)
    , label_(new QLabel(label, this))
    , editor_(new Editor(this))
{
    label_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label_->setFixedWidth(50);
    label_->setForegroundRole(QPalette::PlaceholderText);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor_->setTabChangesFocus(true);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->document()->setDocumentMargin(0);
    // The filter reports resizes of the text view: a new width wraps the text differently and may
    // change the number of lines.
    editor_->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 4);
    layout->setSpacing(4);
    layout->addWidget(label_);
    layout->addWidget(editor_, 1);
    connect(editor_, &QPlainTextEdit::textChanged, this, &AutocompleteField::textEdited);
    setFixedHeight(fieldHeight_);
}

// The panel is a child of the window, not of this field, so it would outlive the field if it were
// not deleted here. Hiding it first takes the filter off the application.
AutocompleteField::~AutocompleteField()
{
    hidePanel();
    delete panel_;
}

QPlainTextEdit* AutocompleteField::editor() const
{
    return editor_;
}

QString AutocompleteField::text() const
{
    return editor_->toPlainText();
}

// Sets the text from outside: textChanged is not emitted and no suggestions are looked up. The
// early return for equal text keeps the caret where it is when a listener writes back what the
// user just typed.
void AutocompleteField::setText(const QString& text)
{
    if (editor_->toPlainText() == text)
        return;
    rewriting_ = true;
    editor_->setPlainText(text);
    rewriting_ = false;
    updateHeight();
}

bool AutocompleteField::isPanelShown() const
{
    return panel_ && panel_->isVisible() && !suggestions_.isEmpty();
}

// Handles what the user typed or pasted. When linesToEntries changes the text, the new version
// replaces it and the caret goes to the end, as setPlainText would leave it at the start.
// Listeners get the normalised text.
void AutocompleteField::textEdited()
{
    if (rewriting_)
        return;
    const QString typed = editor_->toPlainText();
    const QString entries = AddressCompletion::linesToEntries(typed);
    if (entries != typed) {
        // setPlainText emits the editor's textChanged at once, so without the flag this method
        // would call itself.
        rewriting_ = true;
        editor_->setPlainText(entries);
        editor_->moveCursor(QTextCursor::End);
        rewriting_ = false;
    }
    // The row picked belonged to the old suggestions, so the selection is dropped before a new
    // list is shown.
    selectedIndex_ = -1;
    emit textChanged(entries);
    updateHeight();
    updateSuggestions();
}

// Counts the wrapped lines of every block, taking a block not laid out yet as one. Blocks of 2, 0
// and 1 lines give 2 + 1 + 1 = 4, which at a line spacing of 15 is a text height of 60 before
// fieldHeight turns it into the field's own.
void AutocompleteField::updateHeight()
{
    int lines = 0;
    for (QTextBlock block = editor_->document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineCount() : 1;
    const int textHeight = std::max(1, lines) * editor_->fontMetrics().lineSpacing();
    const int height = AddressCompletion::fieldHeight(textHeight);
    setFixedHeight(height);
    // The height is applied each time, but listeners hear of it only when heightMoved finds a
    // change from the last one announced.
    if (AddressCompletion::heightMoved(fieldHeight_, height)) {
        fieldHeight_ = height;
        emit fieldHeightChanged(height);
    }
}

// Either source may be missing: without a session there are no known users, and without contacts
// the matcher is empty.
void AutocompleteField::updateSuggestions()
{
    const QStringList users = session_ ? session_->knownUsers() : QStringList();
    const AddressCompletion::ContactMatcher matcher
        = contacts_ ? AddressCompletion::matcherOf(*contacts_) : AddressCompletion::ContactMatcher();
    suggestions_ = AddressCompletion::suggestions(editor_->toPlainText(), users, matcher);
    if (suggestions_.isEmpty())
        hidePanel();
    else
        showPanel();
}

// Fills and places the list, making it on first use. It is a child of the window so that it can
// reach over the widgets below the field, which would otherwise clip it.
void AutocompleteField::showPanel()
{
    QWidget* host = window();
    if (!host || !isVisible())
        return;
    if (!panel_) {
        panel_ = new QListWidget(host);
        // Keeps the focus in the text view; losing it would hide the list in the middle of a
        // click.
        panel_->setFocusPolicy(Qt::NoFocus);
        panel_->setFrameShape(QFrame::StyledPanel);
        panel_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // itemEntered is emitted only with mouse tracking on, and the selection follows the
        // pointer through it.
        panel_->setMouseTracking(true);
        panel_->setIconSize(QSize(14, 14));
        connect(
            panel_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { accept(item->text()); });
        connect(panel_, &QListWidget::itemEntered, this,
            [this](QListWidgetItem* item) { setSelectedIndex(panel_->row(item)); });
    }
    // The field may have moved to another window since the list was made. Changing the parent
    // hides a widget, so show() has to come later.
    if (panel_->parentWidget() != host)
        panel_->setParent(host);
    panel_->clear();
    const QColor tint = palette().color(QPalette::PlaceholderText);
    for (const QString& suggestion : suggestions_) {
        auto* item = new QListWidgetItem(
            symbolIcon(suggestion.contains(u'@') ? u"envelope"_s : u"person"_s, tint), suggestion, panel_);
        item->setSizeHint(QSize(0, AddressCompletion::rowHeight));
    }
    const QSize size = AddressCompletion::panelSize(editor_->width(), int(suggestions_.size()));
    // The editor's lower left corner in the window's coordinates, as the geometry of a child is
    // relative to its parent.
    const QPoint below = editor_->mapTo(host, QPoint(0, editor_->height()));
    panel_->setGeometry(QRect(below, size));
    panel_->setContentsMargins(
        0, AddressCompletion::panelPadding / 2, 0, AddressCompletion::panelPadding / 2);
    panel_->show();
    panel_->raise();
    // Installing the same filter again does not add it twice, so showing an open list anew is
    // harmless, and one removal in hidePanel is enough.
    qApp->installEventFilter(this);
    setSelectedIndex(selectedIndex_);
}

// May be called with the list already hidden or never made. The check of qApp covers a field
// destroyed after the application object.
void AutocompleteField::hidePanel()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (panel_)
        panel_->hide();
    suggestions_.clear();
    selectedIndex_ = -1;
}

// An index outside the list means no selection: with 3 suggestions, 2 is kept while 3 and -1 both
// become -1. The list's highlight is set from the same value, so keyboard and pointer share one
// selection.
void AutocompleteField::setSelectedIndex(int index)
{
    selectedIndex_ = index >= 0 && index < suggestions_.size() ? index : -1;
    if (!panel_)
        return;
    if (selectedIndex_ < 0)
        panel_->setCurrentRow(-1, QItemSelectionModel::Clear);
    else
        panel_->setCurrentRow(selectedIndex_, QItemSelectionModel::ClearAndSelect);
}

// Puts the suggestion into the text and closes the list. The flag keeps textEdited out, which
// would look up suggestions again, so the signal and the height are dealt with here.
void AutocompleteField::accept(const QString& suggestion)
{
    const QString text = AddressCompletion::accept(editor_->toPlainText(), suggestion);
    rewriting_ = true;
    editor_->setPlainText(text);
    editor_->moveCursor(QTextCursor::End);
    rewriting_ = false;
    emit textChanged(text);
    updateHeight();
    hidePanel();
}

// Returns true when the list has used the key, which the text view then must not see. With no list
// shown it takes nothing, so the arrows move the caret as usual.
bool AutocompleteField::handleKey(int key)
{
    if (!isPanelShown())
        return false;
    const int count = int(suggestions_.size());
    switch (key) {
    case Qt::Key_Down:
        setSelectedIndex(AddressCompletion::movedDown(selectedIndex_, count));
        return true;
    case Qt::Key_Up:
        setSelectedIndex(AddressCompletion::movedUp(selectedIndex_));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // value() returns a copy, so the text stays valid while accept clears suggestions_ through
        // hidePanel.
        accept(suggestions_.value(AddressCompletion::acceptedRow(selectedIndex_, count)));
        return true;
    case Qt::Key_Escape:
        hidePanel();
        return true;
    case Qt::Key_Tab:
        accept(suggestions_.value(AddressCompletion::acceptedRow(selectedIndex_, count)));
        focusNext();
        return true;
    default:
        return false;
    }
}

// Walks the focus chain to the next widget that is visible, enabled and takes the focus by Tab.
// The chain is a ring, so coming back to the editor means there is none, and the focus stays.
void AutocompleteField::focusNext()
{
    QWidget* next = editor_->nextInFocusChain();
    while (next && next != editor_
        && !(next->focusPolicy() & Qt::TabFocus && next->isVisible() && next->isEnabled()))
        next = next->nextInFocusChain();
    if (next && next != editor_)
        next->setFocus(Qt::TabFocusReason);
}

// Serves both as the editor's own filter and, while the list is open, as the application's. It
// passes each event on, so it only watches.
bool AutocompleteField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::Resize)
        updateHeight();
    if (event->type() == QEvent::MouseButtonPress && panel_ && panel_->isVisible()) {
        // A click outside the list hides it and still does what it does (places the caret, presses a button).
        auto* widget = qobject_cast<QWidget*>(watched);
        // The application filter also sees presses sent to window objects that are not widgets;
        // the cast gives null for those and they are passed over. Rows are drawn in the list's
        // viewport, a child of it, hence the ancestor test.
        if (widget && widget != panel_ && !panel_->isAncestorOf(widget))
            hidePanel();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavren

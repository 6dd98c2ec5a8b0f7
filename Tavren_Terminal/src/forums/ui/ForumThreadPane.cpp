/*
 * Builds a column of message list, divider and either a read-only label or a reply bar, and turns
 * what the list, its delegate and the positioner ask for into scrolling, menus and model actions.
 * The positioner names a message by id; the id is looked up as a row, which is either put at the
 * top at once or approached by an animation. Reply requests from live widgets and painted cards
 * meet in reply(), menu requests in showMenu(), and the model carries out the chosen action.
 */
#include "forums/ui/ForumThreadPane.h"

#include "forums/ForumsSession.h"
#include "forums/ForumsViewModel.h"
#include "forums/ThreadItemModel.h"
#include "forums/ThreadPositioner.h"
#include "forums/ui/ANSIComposerController.h"
#include "forums/ui/ForumMessageCardDelegate.h"
#include "forums/ui/ForumReplyBar.h"
#include "forums/ui/ForumThreadListView.h"
#include "platform/ui/UrlOpener.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ForumThreadPane::ForumThreadPane(ForumsViewModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , openLink_([](const QUrl& url) { UrlOpener::open(url); })
{
    setObjectName(u"forumThreadPane"_s);
    ForumsSession& session = model_.session();
    // The rows follow the session before the positioner scrolls to one of them.
    rows_ = new ThreadItemModel(session, this);
    positioner_ = new ThreadPositioner(session, this);
    cards_ = new ForumMessageCardDelegate(model_, *rows_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Made without a parent: adding it to the layout, which already belongs to the pane, makes the
    // pane its owner. The same goes for the divider, the label and the reply bar.
    list_ = new ForumThreadListView(*rows_, *cards_);
    list_->setObjectName(u"threadMessages"_s);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, &ForumThreadPane::headerMenu);
    connect(list_, &ForumThreadListView::replyRequested, this, &ForumThreadPane::reply);
    connect(list_, &ForumThreadListView::menuRequested, this, &ForumThreadPane::showMenu);
    // The delegate reports an index where the list reports a row number; both end up as row
    // numbers in the same two methods.
    connect(cards_, &ForumMessageCardDelegate::replyRequested, this,
        [this](const QModelIndex& index) { reply(index.row()); });
    connect(cards_, &ForumMessageCardDelegate::menuRequested, this,
        [this](const QModelIndex& index, const QPoint& at) { showMenu(index.row(), at); });
    connect(list_, &ForumThreadListView::webLinkClicked, this, [this](const QUrl& url) {
        // The opener can be set to an empty function, and calling an empty std::function throws,
        // so a link is dropped then.
        if (openLink_)
            openLink_(url);
    });
    layout->addWidget(list_, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    readOnly_ = new QLabel(u"\U0001F512 "_s + QString::fromUtf8(readOnlyText));
    readOnly_->setObjectName(u"readOnlyFooter"_s);
    readOnly_->setAlignment(Qt::AlignCenter);
    readOnly_->setContentsMargins(0, 10, 0, 10);
    readOnly_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(readOnly_);
    replyBar_ = new ForumReplyBar(model_);
    layout->addWidget(replyBar_);

    scrollAnimation_ = new QVariantAnimation(this);
    scrollAnimation_->setDuration(250);
    scrollAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    scrollAnimation_->setStartValue(0.0);
    scrollAnimation_->setEndValue(1.0);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { stepTowardsCentre(value.toReal()); });

    // Set after the list and the animation exist, because both methods use them.
    positioner_->scrollToTop = [this](const QString& id) { scrollToTop(id); };
    positioner_->scrollToCentre = [this](const QString& id) { scrollToCentre(id); };
    for (auto signal : { &ForumsSession::selectedForumChanged, &ForumsSession::conferencesChanged })
        connect(&session, signal, this, [this] { updateFooter(); });
    // The signals tell only of later changes, so the first state is set here.
    updateFooter();
}

void ForumThreadPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again after each hide, so listShown() is called more than once in the
    // pane's life.
    positioner_->listShown();
}

void ForumThreadPane::updateFooter()
{
    // A forum that cannot be found still gets the reply bar; its Reply stays disabled.
    const std::optional<ForumNode> forum = model_.session().selectedForum();
    const bool readOnly = forum && !forum->canPost;
    // Both visibilities follow one flag, so the label and the reply bar are never asked to show
    // together.
    readOnly_->setVisible(readOnly);
    replyBar_->setVisible(!readOnly);
    list_->setPostingAllowed(model_.postingAllowed());
}

void ForumThreadPane::headerMenu(const QPoint& at)
{
    // A scroll area gives its context menu position in viewport coordinates, as headerRowAt()
    // expects, so it is also the viewport that maps the point to the screen.
    if (const int row = list_->headerRowAt(at); row >= 0)
        showMenu(row, list_->viewport()->mapToGlobal(at));
}

void ForumThreadPane::scrollToTop(const QString& id)
{
    const std::optional<int> row = rows_->rowOf(id);
    if (!row)
        return;
    // A slide still running would write its own scroll value at the next step and pull the list
    // away from this row.
    scrollAnimation_->stop();
    list_->scrollTo(rows_->index(*row), QAbstractItemView::PositionAtTop);
}

void ForumThreadPane::scrollToCentre(const QString& id)
{
    const std::optional<int> row = rows_->rowOf(id);
    if (!row)
        return;
    const QModelIndex target = rows_->index(*row);
    QScrollBar* bar = list_->verticalScrollBar();
    const int from = bar->value();
    const int to = list_->scrollValueFor(target, QAbstractItemView::PositionAtCenter);
    if (to == from)
        return;
    scrollAnimation_->stop();
    // A reply far away is jumped to, then the last screen is animated: sliding through the whole thread
    // would lay out every post on the way.
    const int screen = list_->viewport()->height();
    // With a screen 600 high, going from 0 to 5000 jumps to 4400 and slides the last 600; going up
    // from 5000 to 1000 jumps to 1600 first.
    if (std::abs(to - from) > screen) {
        bar->setValue(to > from ? to - screen : to + screen);
    }
    // The way there is asked again at each step: rows measured on the way move the target.
    centreTarget_ = target;
    // Read back from the bar, since the jump may have moved it and the bar limits values to its
    // range.
    centreFrom_ = bar->value();
    scrollAnimation_->start();
}

void ForumThreadPane::stepTowardsCentre(qreal progress)
{
    // A persistent index follows its row when others come or go above it, and turns invalid when
    // the row itself is removed, which ends the slide.
    if (!centreTarget_.isValid()) {
        scrollAnimation_->stop();
        return;
    }
    const int to = list_->scrollValueFor(centreTarget_, QAbstractItemView::PositionAtCenter);
    // The start stays fixed while the target may move, so full progress still ends on the latest
    // target. From 4400 to 5000, half way is 4700; if the target has become 5100, it is 4750.
    list_->verticalScrollBar()->setValue(centreFrom_ + int(std::lround((to - centreFrom_) * progress)));
}

void ForumThreadPane::reply(int row)
{
    // Menus and painted cards can call this too, so the row and the right to post are checked here
    // and not left to the caller.
    if (row < 0 || row >= rows_->rowCount() || !model_.postingAllowed())
        return;
    model_.perform(ForumMessageMenuItem::Action::reply, rows_->row(row).message);
    replyBar_->controller().focus();
}

QStringList ForumThreadPane::visibleMessageIds() const
{
    QStringList ids;
    const QRect viewport = list_->viewport()->rect();
    // Without a row under the middle of the top edge the walk starts at row 0, and the checks
    // below pass over what lies above the view.
    const QModelIndex first = list_->indexAt(QPoint(viewport.width() / 2, viewport.top()));
    for (int row = first.isValid() ? first.row() : 0; row < rows_->rowCount(); ++row) {
        const QRect rect = list_->visualRect(rows_->index(row));
        if (rect.top() > viewport.bottom())
            break;
        // A card cut by the top edge is left out: in a viewport 600 high, a row starting at -40 is
        // skipped, one at 599 counts and one at 600 ends the walk.
        if (rect.top() >= viewport.top())
            ids.append(rows_->row(row).message.id);
    }
    return ids;
}

void ForumThreadPane::showMenu(int row, const QPoint& globalPosition)
{
    if (row < 0 || row >= rows_->rowCount())
        return;
    // A copy, because the actions run after this method has returned, when the row may have
    // changed or gone.
    const ForumMessage message = rows_->row(row).message;
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu must outlive this call; it deletes itself on closing,
    // or goes with the pane if that is destroyed first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ForumMessageMenuItem& item : model_.messageMenu(message)) {
        if (item.action == ForumMessageMenuItem::Action::divider) {
            menu->addSeparator();
            continue;
        }
        // Reply goes through reply() so that the composer also gets the focus. The action is
        // captured by value because the item lives only as long as the loop.
        QAction* action = menu->addAction(item.title, this, [this, row, message, what = item.action] {
            if (what == ForumMessageMenuItem::Action::reply)
                reply(row);
            else
                model_.perform(what, message);
        });
        action->setEnabled(item.enabled);
        action->setObjectName(item.title);
    }
    menu->popup(globalPosition);
}

} // namespace tavren

/*
 * Puts a header over a stack whose first two pages are the empty note and the inset list.
 * QStackedWidget shows its first page until told otherwise, so the note is current until showList
 * or a tab adding its own page picks another.
 */
#include "home/ui/HomeListFace.h"

#include "home/ui/EmptyNote.h"
#include "home/ui/HomeInsetList.h"
#include "home/ui/HomeTabHeader.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavren {

HomeListFace::HomeListFace(const QString& title, const EmptyText& empty, QWidget* tab,
    std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new HomeTabHeader(title, tab, std::move(refresh));
    column->addWidget(header_);
    pages_ = new QStackedWidget(this);
    empty_ = new EmptyNote(empty.title, empty.symbol, empty.description);
    pages_->addWidget(empty_);
    list_ = new HomeInsetList(pages_);
    pages_->addWidget(list_);
    column->addWidget(pages_, 1);
}

void HomeListFace::showList(bool hasBoards)
{
    // The cast gives both arms a common type, which the conditional operator needs.
    pages_->setCurrentWidget(hasBoards ? static_cast<QWidget*>(list_) : empty_);
}

} // namespace tavren

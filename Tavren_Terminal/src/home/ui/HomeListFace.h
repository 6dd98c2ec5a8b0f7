#pragma once

#include <QWidget>

#include <functional>

class QStackedWidget;

namespace tavren {

class EmptyNote;
class HomeInsetList;
class HomeTabHeader;

// The list face of the inbox and chat tabs: the tab's header over a stack that holds the empty note (no
// Tavren boards), the inset list, and whatever pages the tab adds of its own.
class HomeListFace : public QWidget {
    Q_OBJECT

public:
    struct EmptyText {
        QString title;
        QString symbol;
        QString description;
    };

    // `tab` takes the header's refresh shortcuts.
    HomeListFace(const QString& title, const EmptyText& empty, QWidget* tab, std::function<void()> refresh,
        QWidget* parent = nullptr);

    HomeTabHeader* header() const { return header_; }
    HomeInsetList* list() const { return list_; }
    EmptyNote* emptyNote() const { return empty_; }
    QStackedWidget* pages() const { return pages_; }

    // The list, or the empty note when there are no boards to list.
    void showList(bool hasBoards);

private:
    HomeTabHeader* header_;
    QStackedWidget* pages_;
    EmptyNote* empty_;
    HomeInsetList* list_;
};

} // namespace tavren

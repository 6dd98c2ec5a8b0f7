#pragma once

#include <QListView>

#include <functional>

namespace tavren {

// The inbox tab's "Recent" rows inside its inset list, which scrolls them with the other sections: a list
// view as tall as its rows, with no scrolling of its own, drawn on the section's panel.  Return, Enter or
// Space on the current row runs `onActivate`, as a click on it does.
class InboxMailList final : public QListView {
    Q_OBJECT

public:
    explicit InboxMailList(QWidget* parent = nullptr);

    std::function<void(const QModelIndex&)> onActivate;

    void setModel(QAbstractItemModel* model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int rowsHeight() const;
    void fitRows();
    void matchPanel();
};

} // namespace tavren

#pragma once

#include <QListView>

#include <functional>

namespace tavren {

// The mail window's message list: Home and End go to the ends, Delete and Backspace delete the selection
// (a Delete with nothing to delete passes on), and a drag carries the selected messages.
class MailListView final : public QListView {
    Q_OBJECT

public:
    explicit MailListView(QWidget* parent = nullptr);

    std::function<void()> onHome;
    std::function<void()> onEnd;
    // True when there was something to delete.
    std::function<bool()> onDelete;
    // The drag of the given rows; none starts no drag.
    std::function<QMimeData*(const QModelIndexList&)> makeDrag;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

} // namespace tavren

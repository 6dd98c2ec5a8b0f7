#pragma once

#include "home/ChatLists.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <optional>

namespace tavren {

// One room or direct conversation of the chat tab, drawn as a plain button: the "#" or "@" in a faint
// circle (a green dot on it while somebody is in the room), the title with the board and the time, and the
// second line with the unread badge.  Every text is the board's, drawn plain on one line and elided.
class ChatRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int symbolSide = 36;
    static constexpr int liveDotSide = 10;
    static constexpr int liveRing = 2;
    static constexpr int spacing = 12;

    explicit ChatRow(home::ChatRowFace face, QWidget* parent = nullptr);

    const home::ChatRowFace& face() const { return face_; }

    // Cyan for a room, purple for anything else.
    static QColor symbolColor(const QString& symbol, const QPalette& palette);
    static QFont::Weight titleWeight(qint64 unread);
    // The count, "99+" from 100; none below 1.
    static std::optional<QString> badge(qint64 unread);
    // The time text of `at` as the row shows it now.
    std::optional<QString> timeLabel() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    home::ChatRowFace face_;
    bool hovered_ = false;
};

} // namespace tavren

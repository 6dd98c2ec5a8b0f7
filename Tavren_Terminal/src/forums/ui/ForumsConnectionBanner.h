#pragma once

#include "forums/ForumsViewModel.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavren {

// The connection state as a capsule 6 px below the top edge of its parent, centred in a row of its own
// above the content (so that it never covers the buttons at the top of a pane); hidden while connected,
// and its row with it.  "Try Again" shows once the reconnect schedule gave up.
class ForumsConnectionBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int topGap = 6;

    explicit ForumsConnectionBanner(QWidget* parent);

    void show(const std::optional<ForumsBanner>& banner);
    const std::optional<ForumsBanner>& shown() const { return banner_; }
    QLabel* textLabel() const { return text_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }

    static QColor toneColor(ForumsBanner::Tone tone, const QPalette& palette);

signals:
    void tryAgain();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ForumsBanner> banner_;
    QLabel* icon_;
    QLabel* text_;
    QPushButton* tryAgain_;
};

} // namespace tavren

#pragma once

#include "forums/ForumsViewModel.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tavren {

// The connection state as a capsule floating 6 px below the top edge of its parent, centred; hidden while
// connected.  "Try Again" shows once the reconnect schedule gave up.
class ForumsConnectionBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int topGap = 6;

    explicit ForumsConnectionBanner(QWidget* parent);

    void show(const std::optional<ForumsBanner>& banner);
    const std::optional<ForumsBanner>& shown() const { return banner_; }
    QLabel* textLabel() const { return text_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    // Centres it at the top of its parent; the parent calls it when it resizes.
    void place();

    static QColor toneColor(ForumsBanner::Tone tone, const QPalette& palette);

signals:
    void tryAgain();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<ForumsBanner> banner_;
    QLabel* icon_;
    QLabel* text_;
    QPushButton* tryAgain_;
};

} // namespace tavren

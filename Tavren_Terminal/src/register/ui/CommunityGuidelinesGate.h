#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QPushButton;

namespace tavren {

// The sheet that covers a window until the user agrees to the community guidelines: window-modal, at least
// 460 × 420, with the one way out "Agree".  Escape and the title bar's close do nothing; the application's
// quit is never refused.
class CommunityGuidelinesGate : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetMinimumWidth = 460;
    static constexpr int sheetMinimumHeight = 420;

    static const char* title();

    // Covers `content`'s window with the sheet once `content` is on screen, when `showing`; nothing
    // otherwise.  `agree` records the agreement before the sheet closes.  The sheet is returned (none when
    // not showing) and goes with the window.
    static QPointer<CommunityGuidelinesGate> apply(
        QWidget& content, bool showing, std::function<void()> agree);

    explicit CommunityGuidelinesGate(std::function<void()> agree, QWidget* parent = nullptr);

    QPushButton& agreeButton();
    // Takes the sheet away without an agreement of the user's: the keyring answered late that one was made
    // before.
    void withdraw();
    bool hasAgreed() const { return agreed_; }

    void setVisible(bool visible) override;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBody();
    void agree();

    std::function<void()> agree_;
    QPushButton* agreeButton_ = nullptr;
    bool agreed_ = false;
    bool quitting_ = false;
};

} // namespace tavren

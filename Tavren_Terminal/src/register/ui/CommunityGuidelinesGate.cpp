#include "register/ui/CommunityGuidelinesGate.h"

#include "platform/ui/AfterFirstFrame.h"
#include "register/ui/CommunityGuidelinesView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

namespace {

// Presents the sheet over the content's window once that window has first been drawn, so that the sheet
// (a window of its own, built when first shown) opens over a window that is there and never holds up its
// first frame.
class GatePresenter : public QObject {
public:
    GatePresenter(QWidget& content, CommunityGuidelinesGate* gate)
        : QObject(&content)
        , gate_(gate)
    {
        content.installEventFilter(this);
        if (content.isVisible())
            presentAfterFirstFrame();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show)
            presentAfterFirstFrame();
        return false;
    }

private:
    void presentAfterFirstFrame()
    {
        auto* content = static_cast<QWidget*>(parent());
        content->removeEventFilter(this);
        AfterFirstFrame::call(*content, this, [this] { present(); });
    }

    void present()
    {
        auto* content = static_cast<QWidget*>(parent());
        if (gate_ && !gate_->hasAgreed()) {
            gate_->setParent(content->window(), gate_->windowFlags());
            gate_->setWindowModality(Qt::WindowModal);
            gate_->open();
        }
        deleteLater();
    }

    QPointer<CommunityGuidelinesGate> gate_;
};

} // namespace

const char* CommunityGuidelinesGate::title()
{
    return "Welcome to Tavren Terminal";
}

QPointer<CommunityGuidelinesGate> CommunityGuidelinesGate::apply(
    QWidget& content, bool showing, std::function<void()> agree)
{
    if (!showing)
        return nullptr;
    auto* gate = new CommunityGuidelinesGate(std::move(agree), &content);
    new GatePresenter(content, gate);
    return gate;
}

CommunityGuidelinesGate::CommunityGuidelinesGate(std::function<void()> agree, QWidget* parent)
    : QDialog(parent)
    , agree_(std::move(agree))
{
    setObjectName(QStringLiteral("communityGuidelinesGate"));
    setWindowTitle(QString::fromUtf8(title()));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setMinimumSize(sheetMinimumWidth, sheetMinimumHeight);
    setSizeGripEnabled(false);
    QCoreApplication::instance()->installEventFilter(this);
}

void CommunityGuidelinesGate::setVisible(bool visible)
{
    if (visible && !agreeButton_)
        buildBody();
    QDialog::setVisible(visible);
}

QPushButton& CommunityGuidelinesGate::agreeButton()
{
    if (!agreeButton_)
        buildBody();
    return *agreeButton_;
}

// Six wrapped paragraphs and their symbols: built when the sheet first shows, since most launches never
// show it and a first launch shows it only after the window under it has been drawn.
void CommunityGuidelinesGate::buildBody()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 10, 12, 10);
    auto* heading = new QLabel(QString::fromUtf8(title()));
    heading->setObjectName(QStringLiteral("title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    toolbar->addWidget(heading, 1);
    agreeButton_ = new QPushButton(QStringLiteral("Agree"));
    agreeButton_->setObjectName(QStringLiteral("agree"));
    agreeButton_->setDefault(true);
    toolbar->addWidget(agreeButton_);
    column->addLayout(toolbar);
    column->addWidget(new CommunityGuidelinesView, 1);

    connect(agreeButton_, &QPushButton::clicked, this, &CommunityGuidelinesGate::agree);
}

void CommunityGuidelinesGate::agree()
{
    if (agreed_)
        return;
    agreed_ = true;
    if (agree_)
        agree_();
    accept();
}

void CommunityGuidelinesGate::withdraw()
{
    // Later, not here: the call comes from a reply whose watcher is the sheet's own child.
    agreed_ = true;
    hide();
    deleteLater();
}

void CommunityGuidelinesGate::reject()
{
    // Escape and the title bar's close: the guidelines close only through "Agree", or with the application.
    if (quitting_)
        QDialog::reject();
}

void CommunityGuidelinesGate::closeEvent(QCloseEvent* event)
{
    if (!agreed_ && !quitting_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// The application's quit (its Quit command, SIGTERM, SIGINT) closes every window, the modal sheet first,
// and one window that stays cancels it.  The quit reaches the application before it closes anything, so
// the sheet lets itself be closed for as long as that takes; it shows again on the next launch.
bool CommunityGuidelinesGate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !quitting_) {
        quitting_ = true;
        QMetaObject::invokeMethod(
            this, [this] { quitting_ = false; }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavren

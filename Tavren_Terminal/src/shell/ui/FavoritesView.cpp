#include "shell/ui/FavoritesView.h"

#include "app/AppState.h"
#include "favorites/ui/ChatLoginSheet.h"
#include "favorites/ui/FavoriteStyle.h"
#include "favorites/ui/LoginSheet.h"
#include "favorites/ui/QuickConnectPopover.h"
#include "home/HomeRouter.h"
#include "home/HomeStatusMonitor.h"
#include "home/ui/BoardsTab.h"
#include "shell/ui/AppEvents.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

using Sheet = FavoritesWindowModel::Sheet;

FavoritesView::FavoritesView(
    AppState& state, FavoritesWindowModel::Hooks hooks, QWidget* parent, Scheduler* scheduler)
    : QWidget(parent)
    , model_(new FavoritesWindowModel(state, std::move(hooks), this))
    , scheduler_(scheduler)
{
    setObjectName(QStringLiteral("favoritesView"));
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    router_ = new HomeRouter(this);
    BoardsTab::Services tabServices;
    tabServices.forumsSessionExists
        = [&state](const QUuid& id) { return state.forumsSession(id) != nullptr; };
    boardsTab_ = new BoardsTab(state.favoritesStore(), homeStatusMonitor(state), model_->boardActions(),
        *router_, std::move(tabServices), this);
    column->addWidget(boardsTab_);
    connect(&state, &AppState::forumsSessionsChanged, boardsTab_, &BoardsTab::updateEmbeddedForums);

    connect(model_, &FavoritesWindowModel::sheetRequested, this, &FavoritesView::showSheet);
    connect(model_, &FavoritesWindowModel::loginNotSaved, this, [this](const QString& message) {
        auto* box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Login Not Saved"), message, QMessageBox::Ok, window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState now) {
        if (now == Qt::ApplicationActive)
            model_->refreshStatuses();
    });
    connect(&AppEvents::shared(), &AppEvents::posted, this, [this](const QString& name) {
        if (name == QLatin1String(myAvatarChanged))
            model_->refreshStatuses();
        else if (name == QLatin1String(AppEvents::openChatFromNotification))
            consumePendingTap();
    });
}

FavoritesView::~FavoritesView()
{
    // A sheet still open goes with the window, without calling back into a model that is going.
    if (sheet_) {
        sheet_->disconnect(this);
        delete sheet_.data();
    }
}

void FavoritesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_->refreshStatuses();
    consumePendingTap();
}

void FavoritesView::consumePendingTap()
{
    QList<Favorite> boards;
    for (const Favorite& favorite : model_->appState().favoritesStore().favorites()) {
        if (favorite.isTavren)
            boards.append(favorite);
    }
    router_->consumePendingTap(boards, model_->boardActions());
}

bool FavoritesView::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        model_->refreshStatuses();
    return QWidget::event(event);
}

void FavoritesView::showSheet(Sheet sheet)
{
    const std::optional<Favorite> favorite = model_->sheetFavorite(sheet);
    if (sheet != Sheet::quickConnect && !favorite)
        return;
    // One sheet at a time, as a window shows them; the earlier one is put away first.
    if (sheet_ && sheet_->isVisible())
        sheet_->close();
    QDialog* dialog = makeSheet(sheet, favorite.value_or(Favorite {}));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The dismissal runs once the sheet is gone, after whatever its button reported.
    connect(
        dialog, &QDialog::finished, this, [this, sheet] { model_->sheetDismissed(sheet); },
        Qt::QueuedConnection);
    sheet_ = dialog;
    dialog->open();
}

QDialog* FavoritesView::makeSheet(Sheet sheet, const Favorite& favorite)
{
    QWidget* owner = window();
    FavoritesWindowModel* model = model_;
    switch (sheet) {
    case Sheet::quickConnect: {
        auto* popover = new QuickConnectPopover(owner);
        connect(popover, &QuickConnectPopover::connectRequested, model,
            [model](const Favorite& board, const std::optional<QuickConnectForm::Credentials>& credentials) {
                model->connectTerminal(board, credentials);
            });
        return popover;
    }
    case Sheet::chatLogin:
    case Sheet::mailLogin:
    case Sheet::forumsLogin: {
        const FrontEndPurpose purpose = sheet == Sheet::chatLogin ? FrontEndPurpose::chat
            : sheet == Sheet::mailLogin                           ? FrontEndPurpose::mail
                                                                  : FrontEndPurpose::forums;
        auto* login = new ChatLoginSheet(favorite, purpose, true, owner);
        connect(login, &ChatLoginSheet::loggedIn, model,
            [model, favorite, purpose](const QString& username, const QString& password) {
                model->saveLoginThenOpen(username, password, favorite, purpose);
            });
        connect(login, &ChatLoginSheet::createAccountChosen, model,
            [model, favorite] { model->requestRegistration(favorite); });
        return login;
    }
    case Sheet::terminalLogin: {
        LoginSheet::Options options;
        options.offersConnectWithoutLogin = model->offersConnectWithoutLogin(favorite);
        options.offersCreateAccount = model->offersCreateAccount(favorite);
        options.initialUsername = model->terminalLoginInitialUsername(favorite);
        auto* login = new LoginSheet(favorite, options, owner, scheduler_);
        connect(login, &LoginSheet::loggedIn, model,
            [model, favorite](const QString& username, const QString& password) {
                model->logInToTerminal(username, password, favorite);
            });
        connect(login, &LoginSheet::connectWithoutLoginChosen, model,
            [model, favorite] { model->connectWithoutLogin(favorite); });
        connect(login, &LoginSheet::createAccountChosen, model,
            [model, favorite] { model->requestRegistration(favorite); });
        return login;
    }
    case Sheet::registration:
        return makeRegistrationSheet(favorite);
    }
    return new QDialog(owner);
}

QDialog* FavoritesView::makeRegistrationSheet(const Favorite& favorite)
{
    // Native sign-up is not here yet: the sheet says so and closes without registering anything.
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("registerSheet"));
    dialog->setWindowTitle(QStringLiteral("Create Account"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    column->addWidget(FavoriteStyle::headlineLabel(favorite.name));
    auto* text
        = new QLabel(QStringLiteral("Creating an account on this board will be here. Until then, sign up at "
                                    "the board's own prompt with Connect Without Login."));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->resize(380, dialog->sizeHint().height());
    return dialog;
}

} // namespace tavren

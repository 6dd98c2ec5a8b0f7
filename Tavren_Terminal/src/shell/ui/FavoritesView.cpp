/*
 * Links the window model to what the user sees: the model asks for a sheet, the view builds and
 * opens it, and the sheet's buttons call back into the model, which decides what happens next. The
 * end of a sheet is reported separately, through a queued call, so that the model hears of the
 * button first. The home frame gets its board actions from the same model and its forums pages
 * from functions over the application state. Showing the view, activation and an avatar change all
 * lead to the same status refresh.
 */
#include "shell/ui/FavoritesView.h"

#include "app/AppState.h"
#include "favorites/ui/ChatLoginSheet.h"
#include "favorites/ui/LoginSheet.h"
#include "favorites/ui/QuickConnectPopover.h"
#include "forums/ForumsSession.h"
#include "forums/ui/ClientForumsView.h"
#include "home/HomeRouteForums.h"
#include "home/HomeRouter.h"
#include "home/HomeStatusMonitor.h"
#include "home/ui/BoardsTab.h"
#include "home/ui/HomeFrame.h"
#include "register/ui/RegisterSheet.h"
#include "shell/ui/AppEvents.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {

using Sheet = FavoritesWindowModel::Sheet;

// The state is captured by reference in the functions given to the home frame, so it has to
// outlive this view. The scheduler may be null and is passed on as it is.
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
    HomeFrame::Services homeServices;
    homeServices.scheduler = scheduler;
    homeServices.boards.forumsSessionExists
        = [&state](const QUuid& id) { return state.forumsSession(id) != nullptr; };
    homeServices.boards.forumsView
        = [&state](const QUuid& id, const std::optional<HomeRoute>& route,
              const std::function<void(const HomeRoute&)>& push, QWidget* host) -> QWidget* {
        // The state hands out sessions by a more general type; the cast yields null both for an
        // absent session and for one of another kind, and either way there is no page to show.
        auto* session = dynamic_cast<ForumsSession*>(state.forumsSession(id));
        const std::optional<ForumsPane> pane = forumsPaneFor(route);
        if (!session || !pane)
            return nullptr;
        auto* view = new ClientForumsView(*session, *pane, host);
        // The view speaks of forums steps and the router of home routes, so each step is
        // translated on its way out. The function is copied into the view, since the parameter
        // ends with this call.
        view->model().homePush = [push](const ForumsPush& next) { push(homeRouteFor(next)); };
        return view;
    };
    // The frame takes its board actions from the model, which therefore has to be built before it,
    // as the initializer list does.
    home_ = new HomeFrame(
        state, homeStatusMonitor(state), model_->boardActions(), std::move(homeServices), this);
    column->addWidget(home_);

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
    // The events object is shared by the application and can outlive this view; naming the view as
    // context ends the connection with it. Other names posted there are ignored.
    connect(&AppEvents::shared(), &AppEvents::posted, this, [this](const QString& name) {
        if (name == QLatin1String(myAvatarChanged))
            model_->refreshStatuses();
    });
}

FavoritesView::~FavoritesView()
{
    // A sheet still open goes with the window, without calling back into a model that is going.
    if (sheet_) {
        // Only connections to this view are cut, which drops the dismissal report. The model is a
        // child of the view and still exists here, since children are deleted after this body has
        // run. A sheet already closed and deleted has left the pointer null.
        sheet_->disconnect(this);
        delete sheet_.data();
    }
}

void FavoritesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_->refreshStatuses();
}

BoardsTab& FavoritesView::boardsTab()
{
    // Call this only while the boards tab is on show: the assertion is compiled out of release
    // builds.
    BoardsTab* tab = home_->boardsTab();
    Q_ASSERT(tab);
    return *tab;
}

HomeRouter& FavoritesView::router()
{
    return home_->router();
}

bool FavoritesView::event(QEvent* event)
{
    // The event is only observed: QWidget still has to receive it, because it passes window
    // activation on to the child widgets.
    if (event->type() == QEvent::WindowActivate)
        model_->refreshStatuses();
    return QWidget::event(event);
}

void FavoritesView::showSheet(Sheet sheet)
{
    // Quick connect starts without a favourite. Every other sheet is about one, so if the model no
    // longer has it, nothing opens and a sheet already on screen stays.
    const std::optional<Favorite> favorite = model_->sheetFavorite(sheet);
    if (sheet != Sheet::quickConnect && !favorite)
        return;
    // One sheet at a time, as a window shows them; the earlier one is put away first.
    if (sheet_ && sheet_->isVisible())
        sheet_->close();
    // For quick connect the favourite is an empty one, which makeSheet leaves unused.
    QDialog* dialog = makeSheet(sheet, favorite.value_or(Favorite {}));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The dismissal runs once the sheet is gone, after whatever its button reported.
    connect(
        dialog, &QDialog::finished, this, [this, sheet] { model_->sheetDismissed(sheet); },
        Qt::QueuedConnection);
    // The pointer clears itself when the closed dialog is deleted. The dismissal of an earlier
    // sheet may arrive after this point, but it carries its own sheet value and so is not taken
    // for the new one.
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
        // The three cases share one sheet class; the purpose tells them apart, there and when the
        // login is saved.
        const FrontEndPurpose purpose = sheet == Sheet::chatLogin ? FrontEndPurpose::chat
            : sheet == Sheet::mailLogin                           ? FrontEndPurpose::mail
                                                                  : FrontEndPurpose::forums;
        auto* login = new ChatLoginSheet(favorite, purpose, true, owner);
        // The favourite is captured by value, here and in the other handlers, because the
        // parameter refers to a temporary of showSheet that is gone before a button can be
        // clicked.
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
    // Reached only by a value outside the enumeration; showSheet uses the result without a null
    // check, so a plain dialog is returned.
    return new QDialog(owner);
}

QDialog* FavoritesView::makeRegistrationSheet(const Favorite& favorite)
{
    FavoritesWindowModel* model = model_;
    const RegisterBoard board { favorite.name, favorite.host, favorite.port, favorite.usesTLS };
    RegisterSheet::Services services;
    services.scheduler = scheduler_;
    // The model outlives neither the window nor the sheet that the window deletes first.
    QPointer<FavoritesWindowModel> guard(model);
    // This sheet reports through plain functions, which no connection cuts when the model goes,
    // hence the guarded pointer in both. Without the model, saving a login reports false and
    // opening a destination does nothing.
    return new RegisterSheet(
        board,
        [guard, favorite](const QString& username, const QString& password) {
            return guard && guard->saveRegisteredLogin(username, password, favorite);
        },
        [guard, favorite](std::optional<RegisterSheet::Destination> destination) {
            if (guard)
                guard->openAfterRegistration(destination, favorite);
        },
        window(), std::move(services));
}

} // namespace tavren

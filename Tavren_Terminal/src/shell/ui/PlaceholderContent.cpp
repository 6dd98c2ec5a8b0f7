/*
 * Builds the content widget for a window. Settings and software update get their real views, wired
 * here to the avatar widgets, the shared installer and the application events; other scenes get a
 * sentence naming the scene and, where known, the board. The favourites list has its own builder
 * and follows the state while it exists. The widgets are returned without a parent, so the caller
 * has to take them over.
 */
#include "shell/ui/PlaceholderContent.h"

#include "chat/ui/AvatarPickerView.h"
#include "chat/ui/UserAvatar.h"
#include "settings/ui/AppSettingsView.h"
#include "shell/ui/AppEvents.h"
#include "updates/AppSelfInstaller.h"
#include "updates/UpdateChecker.h"
#include "updates/ui/SoftwareUpdateView.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavren {
namespace PlaceholderContent {
namespace {

std::optional<QString> boardName(AppShellState& state, const std::optional<SessionFacts>& facts)
{
    // A session may belong to no favourite, and a favourite may be missing from the list; both
    // give no name, and the sentence then does without one.
    if (!facts || !facts->favoriteID)
        return std::nullopt;
    for (const FavoriteSummary& each : state.favorites()) {
        if (each.id == *facts->favoriteID)
            return each.name;
    }
    return std::nullopt;
}

QLabel* sentence(const QString& text)
{
    // The label has no parent until a layout takes it in, which makes it a child of the content
    // widget.
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("placeholderText"));
    return label;
}

void fillFavoriteList(QListWidget& list, const QList<FavoriteSummary>& favorites)
{
    // The same function does the first filling and every later one, so the old rows have to go
    // first.
    list.clear();
    for (const FavoriteSummary& each : favorites)
        list.addItem(each.name);
    if (favorites.isEmpty())
        list.addItem(QStringLiteral("No favourites saved yet."));
}

} // namespace

QString description(Scene scene, const std::optional<QString>& board)
{
    // The leading space belongs to the insertion: with a board called Harbour the text reads "The
    // chat of Harbour will be here.", without one "The chat will be here."
    const QString of = board ? QStringLiteral(" of ") + *board : QString();
    switch (scene) {
    case Scene::favorites:
        return QStringLiteral("Adding, editing and connecting to boards will be here.");
    case Scene::settings:
        return QStringLiteral("The settings will be here.");
    case Scene::softwareUpdate:
        return QStringLiteral("Software Update");
    case Scene::terminal:
        // A terminal without a board is described as a local shell, so it needs a sentence of its
        // own and cannot use the insertion above.
        return board ? QStringLiteral("The terminal of ") + *board + QStringLiteral(" will be here.")
                     : QStringLiteral("The terminal of this local shell will be here.");
    case Scene::chat:
        return QStringLiteral("The chat") + of + QStringLiteral(" will be here.");
    case Scene::mail:
        return QStringLiteral("The mail") + of + QStringLiteral(" will be here.");
    case Scene::forums:
        return QStringLiteral("The forums") + of + QStringLiteral(" will be here.");
    }
    return {};
}

QWidget* makeFavorites(AppShellState& state, const std::function<void()>& onNewLocalShell)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("favoriteList"));
    fillFavoriteList(*list, state.favorites());
    // The list is the context of the connection, so the refresh ends with the list and cannot
    // touch a deleted widget.
    QObject::connect(&state, &AppShellState::favoritesChanged, list,
        [list, &state] { fillFavoriteList(*list, state.favorites()); });
    auto* shell = new QPushButton(QStringLiteral("New Local Shell"));
    // The function is copied, as the button outlives this call. It has to hold something callable,
    // because calling an empty one throws.
    QObject::connect(shell, &QPushButton::clicked, content, [onNewLocalShell] { onNewLocalShell(); });
    layout->addWidget(list, 1);
    layout->addWidget(sentence(description(Scene::favorites, std::nullopt)));
    layout->addWidget(shell, 0, Qt::AlignRight);
    return content;
}

QWidget* makeSettings()
{
    AppSettingsView::Parts parts;
    // The parent comes from whoever calls the function and is passed straight on, so the new
    // widget belongs to that parent.
    parts.makePicture = [](const AppSettings::PictureRow& row, QWidget* parent) {
        return new UserAvatar(row.avatarName, row.avatarSize, false, row.avatar, parent);
    };
    parts.makePicker = [](Defaults& defaults, QWidget* parent) {
        return new AvatarPickerView(QString(), defaults, parent);
    };
    return new AppSettingsView(std::move(parts));
}

QWidget* makeSoftwareUpdate()
{
    AppSelfInstaller& installer = AppSelfInstaller::shared();
    // The installer is shared, so this setting is not limited to this view. It is made before the
    // view receives the installer.
    installer.setExitSequence(&endForUpdate);
    auto* view = new SoftwareUpdateView(UpdateChecker::shared(), installer);
    // Only events posted while the view exists reach it; one sent before it was built starts no
    // check. The view as context ends the connection when it is deleted.
    QObject::connect(&AppEvents::shared(), &AppEvents::posted, view, [view](const QString& name) {
        if (name == QLatin1String(AppEvents::checkForUpdates))
            view->startCheck();
    });
    return view;
}

QWidget* make(const WindowRequest& request, const std::optional<SessionFacts>& facts, AppShellState& state)
{
    // These two scenes have finished views and need neither the session facts nor the state, so
    // they leave before the sentence is made.
    if (request.scene == Scene::settings)
        return makeSettings();
    if (request.scene == Scene::softwareUpdate)
        return makeSoftwareUpdate();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(sentence(description(request.scene, boardName(state, facts))));
    return content;
}

} // namespace PlaceholderContent
} // namespace tavren

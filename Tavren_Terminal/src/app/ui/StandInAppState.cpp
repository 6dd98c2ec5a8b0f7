#include "app/ui/StandInAppState.h"

#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavren {

StandInAppState::StandInAppState(Defaults& defaults, QObject* parent)
    : AppShellState(parent)
    , defaults_(defaults)
{
    connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(favoritesKey))
            emit favoritesChanged();
    });
}

QList<FavoriteSummary> StandInAppState::parseFavorites(const QByteArray& json)
{
    QList<FavoriteSummary> favorites;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    for (const QJsonValue& value : document.array()) {
        const QJsonObject record = value.toObject();
        const QUuid id = QUuid::fromString(record.value("id").toString());
        if (id.isNull())
            continue;
        favorites.append({ id, record.value("name").toString(), record.value("host").toString(),
            record.value("isTavren").toBool() });
    }
    return favorites;
}

QList<FavoriteSummary> StandInAppState::favorites() const
{
    return parseFavorites(defaults_.value(favoritesKey).toByteArray());
}

std::optional<SessionFacts> StandInAppState::session(Scene scene, const QUuid& id) const
{
    const auto table = sessions_.find(scene);
    if (table == sessions_.end())
        return std::nullopt;
    const auto found = table->second.constFind(id);
    if (found == table->second.constEnd())
        return std::nullopt;
    return *found;
}

QUuid StandInAppState::createLocalTerminalSession()
{
    const QUuid id = QUuid::createUuid();
    sessions_[Scene::terminal].insert(id, SessionFacts {});
    return id;
}

void StandInAppState::closeSession(Scene scene, const QUuid& id)
{
    sessions_[scene].remove(id);
}

std::optional<QUuid> StandInAppState::createForumsSession(const QUuid&)
{
    return std::nullopt;
}

void StandInAppState::openForumsThread(const QUuid&, const QString&, const QString&) { }

bool StandInAppState::isTerminating() const
{
    return terminating_;
}

void StandInAppState::handleTermination()
{
    terminating_ = true;
}

bool StandInAppState::hasSessionRestoreRun() const
{
    return restoreRan_;
}

int StandInAppState::runSessionRestore(const OpenWindow&)
{
    restoreRan_ = true;
    return 0;
}

} // namespace tavren

/*
 * Finds the sound library, loads it as a Qt plugin and keeps its backend for the whole process.
 * The first request walks the candidate paths in order and remembers the outcome, a failure
 * included. Setting a different list of candidates clears that outcome, so that the next request
 * tries again.
 */
#include "TavrenANSI/audio/AudioPlugin.h"

#include "TavrenANSI/audio/AudioBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <optional>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

struct PluginState {
    AudioBackend* backend = nullptr;
    // Tells a failed attempt from none so far, as the backend is null in both cases.
    bool tried = false;
    std::optional<QStringList> candidates; // the program's own folder when unset
};

PluginState& state()
{
    static PluginState instance;
    return instance;
}

} // namespace

QStringList AudioPlugin::pluginCandidates(const QString& programFolder)
{
    const QDir folder(programFolder);
    // For the program folder /opt/app/bin the second path is under /opt/app/lib/tavren-terminal,
    // cleanPath having resolved the "..". The program's own folder is tried first.
    return { folder.filePath(QLatin1String(pluginFileName)),
        QDir::cleanPath(folder.filePath(u"../lib/tavren-terminal/"_s + QLatin1String(pluginFileName))) };
}

void AudioPlugin::useCandidates(const QStringList& candidates)
{
    // The same list again keeps the backend already loaded, without a second attempt.
    if (state().candidates == candidates)
        return;
    state().candidates = candidates;
    state().backend = nullptr;
    state().tried = false;
}

// The first library that offers the interface wins. The error is written only when all candidates
// fail, with one reason for each; an empty list gives null and an empty text.
AudioBackend* AudioPlugin::load(const QStringList& candidates, QString* error)
{
    QStringList reasons;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) {
            reasons.append(path + u": no such file"_s);
            continue;
        }
        // Never unloaded: the players it made may outlive any owner here.
        auto* loader = new QPluginLoader(path, QCoreApplication::instance());
        if (auto* made = qobject_cast<AudioBackend*>(loader->instance()))
            return made;
        // The loader's error text has to be read before the loader is deleted.
        reasons.append(path + u": "_s + loader->errorString());
        delete loader;
    }
    if (error)
        *error = reasons.join(u"; "_s);
    return nullptr;
}

AudioBackend* AudioPlugin::backend()
{
    PluginState& current = state();
    if (current.tried)
        return current.backend;
    // Set before loading, so a failure is neither retried nor warned about again until the
    // candidates change.
    current.tried = true;
    const QStringList candidates
        = current.candidates.value_or(pluginCandidates(QCoreApplication::applicationDirPath()));
    QString error;
    current.backend = load(candidates, &error);
    // Also without the debug log: a missing library is an installation's fault, not a passing event.
    if (!current.backend)
        qWarning("[Sound] No sound will play, as the sound library %s could not be loaded (%s).",
            pluginFileName, qPrintable(error));
    return current.backend;
}

} // namespace tavren

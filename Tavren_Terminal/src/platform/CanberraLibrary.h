#pragma once

#include <canberra.h>

#include <QString>

#include <optional>

namespace tavren {

// libcanberra, opened when the first theme sound is played rather than at every launch, which would map it
// and its own libraries (tdb, ltdl, vorbisfile) for a sound most sessions never choose.
struct CanberraLibrary {
    decltype(&ca_context_create) contextCreate = nullptr;
    decltype(&ca_context_destroy) contextDestroy = nullptr;
    decltype(&ca_context_cancel) contextCancel = nullptr;
    decltype(&ca_context_play) contextPlay = nullptr;

    // The process's one copy, opened on the first call and kept; null when the library or one of its calls
    // cannot be found, which a player treats like a desktop without a sound theme.
    static const CanberraLibrary* shared();
    // The calls of the library `name` of that major version (libNAME.so.VERSION, or a path without the
    // suffix), loaded and kept for the life of the process; nothing when the library or one of its calls is
    // missing.
    static std::optional<CanberraLibrary> open(const QString& name, int majorVersion);
};

} // namespace tavren

#include "platform/CanberraLibrary.h"

#include "platform/LoadedLibrary.h"

namespace tavren {

using loaded_library::resolveCall;

std::optional<CanberraLibrary> CanberraLibrary::open(const QString& name, int majorVersion)
{
    // Never unloaded (a QLibrary leaves the library mapped when it goes): a context may live until the
    // process ends, and its sound server module with it.  Every call is bound at once, as the linker would
    // have.
    QLibrary library(name, majorVersion);
    if (!loaded_library::loadForGood(library))
        return std::nullopt;
    CanberraLibrary canberra;
    const bool complete = resolveCall(library, "ca_context_create", canberra.contextCreate)
        && resolveCall(library, "ca_context_destroy", canberra.contextDestroy)
        && resolveCall(library, "ca_context_cancel", canberra.contextCancel)
        && resolveCall(library, "ca_context_play", canberra.contextPlay);
    if (!complete)
        return std::nullopt;
    return canberra;
}

const CanberraLibrary* CanberraLibrary::shared()
{
    static const std::optional<CanberraLibrary> library
        = open(QStringLiteral(TAVREN_LIBCANBERRA_NAME), TAVREN_LIBCANBERRA_MAJOR);
    return library ? &*library : nullptr;
}

} // namespace tavren

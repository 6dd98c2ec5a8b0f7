#include "platform/CanberraLibrary.h"

#include <QLibrary>

namespace tavren {

namespace {

template <typename Function> bool resolveCanberraCall(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace

std::optional<CanberraLibrary> CanberraLibrary::open(const QString& name, int majorVersion)
{
    // Never unloaded (a QLibrary leaves the library mapped when it goes): a context may live until the
    // process ends, and its sound server module with it.  Every call is bound at once, as the linker would
    // have.
    QLibrary library(name, majorVersion);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        return std::nullopt;
    CanberraLibrary canberra;
    const bool complete = resolveCanberraCall(library, "ca_context_create", canberra.contextCreate)
        && resolveCanberraCall(library, "ca_context_destroy", canberra.contextDestroy)
        && resolveCanberraCall(library, "ca_context_cancel", canberra.contextCancel)
        && resolveCanberraCall(library, "ca_context_play", canberra.contextPlay);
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

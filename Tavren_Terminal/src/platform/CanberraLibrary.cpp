#include "platform/CanberraLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace tavren {

namespace {

template <typename Function> bool resolveCanberraCall(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<CanberraLibrary> openCanberra()
{
    // Never closed: a context may live until the process ends, and its sound server module with it.
    void* library = ::dlopen(TAVREN_LIBCANBERRA_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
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

} // namespace

const CanberraLibrary* CanberraLibrary::shared()
{
    static const std::optional<CanberraLibrary> library = openCanberra();
    return library ? &*library : nullptr;
}

} // namespace tavren

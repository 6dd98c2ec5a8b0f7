/*
 * Opens a library and looks up its functions, ending the process with the loader's own message
 * when either fails.
 */
#include "platform/ondemand/OnDemandLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace tavren::on_demand {

// RTLD_NOW reports unresolved functions at opening and not in mid-connection; RTLD_LOCAL keeps the
// library's names out of global lookup.
OnDemandLibrary::OnDemandLibrary(const char* soname)
    : soname(soname)
    , handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!handle)
        qFatal(
            "Tavren Terminal cannot open %s, which it needs for SSH and certificates: %s", soname, dlerror());
}

void* OnDemandLibrary::address(const char* name) const
{
    void* function = dlsym(handle, name);
    if (!function)
        qFatal("Tavren Terminal cannot find %s in %s: %s", name, soname, dlerror());
    return function;
}

} // namespace tavren::on_demand

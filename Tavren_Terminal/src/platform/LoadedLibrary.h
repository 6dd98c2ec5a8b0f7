#pragma once

// Opening a library by name on first use (libsecret, libcanberra, libheif), as the linker would have at
// start-up: every call bound at once, and the library never unloaded (a QLibrary leaves it mapped when it
// goes), since each keeps state of its own for the life of the process.
#include <QLibrary>

namespace tavren::loaded_library {

inline bool loadForGood(QLibrary& library)
{
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    return library.load();
}

// A handle's lookup also searches the libraries it brought in.
template <typename Function> bool resolveCall(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace tavren::loaded_library

#include "chat/ui/HeifLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace tavren {

namespace {

template <typename Function> bool resolveHeifCall(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<HeifLibrary> openHeif()
{
    // Never closed: the codecs libheif loads keep state of their own for the life of the process.
    void* library = ::dlopen(TAVREN_LIBHEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return std::nullopt;
    HeifLibrary heif;
    const bool complete = resolveHeifCall(library, "heif_context_alloc", heif.contextAlloc)
        && resolveHeifCall(library, "heif_context_free", heif.contextFree)
        && resolveHeifCall(library, "heif_context_read_from_file", heif.contextReadFromFile)
        && resolveHeifCall(
            library, "heif_context_get_primary_image_handle", heif.contextGetPrimaryImageHandle)
        && resolveHeifCall(library, "heif_image_handle_release", heif.imageHandleRelease)
        && resolveHeifCall(library, "heif_decode_image", heif.decodeImage)
        && resolveHeifCall(library, "heif_image_release", heif.imageRelease)
        && resolveHeifCall(library, "heif_image_get_plane_readonly", heif.imageGetPlaneReadonly)
        && resolveHeifCall(library, "heif_image_get_width", heif.imageGetWidth)
        && resolveHeifCall(library, "heif_image_get_height", heif.imageGetHeight);
    if (!complete)
        return std::nullopt;
    return heif;
}

} // namespace

const HeifLibrary* HeifLibrary::shared()
{
    static const std::optional<HeifLibrary> library = openHeif();
    return library ? &*library : nullptr;
}

} // namespace tavren

#include "chat/ui/HeifLibrary.h"

#include "platform/LoadedLibrary.h"

namespace tavren {

using loaded_library::resolveCall;

std::optional<HeifLibrary> HeifLibrary::open(const QString& name, int majorVersion)
{
    // Never unloaded (a QLibrary leaves the library mapped when it goes): the codecs libheif loads keep state
    // of their own for the life of the process.  Every call is bound at once, as the linker would have.
    QLibrary library(name, majorVersion);
    if (!loaded_library::loadForGood(library))
        return std::nullopt;
    HeifLibrary heif;
    const bool complete = resolveCall(library, "heif_context_alloc", heif.contextAlloc)
        && resolveCall(library, "heif_context_free", heif.contextFree)
        && resolveCall(library, "heif_context_read_from_file", heif.contextReadFromFile)
        && resolveCall(library, "heif_context_get_primary_image_handle", heif.contextGetPrimaryImageHandle)
        && resolveCall(library, "heif_image_handle_release", heif.imageHandleRelease)
        && resolveCall(library, "heif_decode_image", heif.decodeImage)
        && resolveCall(library, "heif_image_release", heif.imageRelease)
        && resolveCall(library, "heif_image_get_plane_readonly", heif.imageGetPlaneReadonly)
        && resolveCall(library, "heif_image_get_width", heif.imageGetWidth)
        && resolveCall(library, "heif_image_get_height", heif.imageGetHeight);
    if (!complete)
        return std::nullopt;
    return heif;
}

const HeifLibrary* HeifLibrary::shared()
{
    static const std::optional<HeifLibrary> library
        = open(QStringLiteral(TAVREN_LIBHEIF_NAME), TAVREN_LIBHEIF_MAJOR);
    return library ? &*library : nullptr;
}

} // namespace tavren

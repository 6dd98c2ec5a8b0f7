#include "chat/ui/HeifLibrary.h"

#include <QLibrary>

namespace tavren {

namespace {

template <typename Function> bool resolveHeifCall(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

} // namespace

std::optional<HeifLibrary> HeifLibrary::open(const QString& name, int majorVersion)
{
    // Never unloaded (a QLibrary leaves the library mapped when it goes): the codecs libheif loads keep state
    // of their own for the life of the process.  Every call is bound at once, as the linker would have.
    QLibrary library(name, majorVersion);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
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

const HeifLibrary* HeifLibrary::shared()
{
    static const std::optional<HeifLibrary> library
        = open(QStringLiteral(TAVREN_LIBHEIF_NAME), TAVREN_LIBHEIF_MAJOR);
    return library ? &*library : nullptr;
}

} // namespace tavren

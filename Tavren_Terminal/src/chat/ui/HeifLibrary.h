#pragma once

#include <libheif/heif.h>

#include <QString>

#include <optional>

namespace tavren {

// libheif, opened the first time a HEIC or HEIF picture is read rather than at every launch: the library
// and the codecs it brings (x265, libde265, dav1d, aom) are the largest part of what a start would otherwise
// map for a feature most sessions never use.  Only the calls the chat's upload needs are looked up.
struct HeifLibrary {
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_file) contextReadFromFile = nullptr;
    decltype(&heif_context_get_primary_image_handle) contextGetPrimaryImageHandle = nullptr;
    decltype(&heif_image_handle_release) imageHandleRelease = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_image_get_plane_readonly) imageGetPlaneReadonly = nullptr;
    decltype(&heif_image_get_width) imageGetWidth = nullptr;
    decltype(&heif_image_get_height) imageGetHeight = nullptr;

    // The process's one copy, opened on the first call and kept; null when the library or one of its calls
    // cannot be found, which a reader treats like a picture it cannot decode.
    static const HeifLibrary* shared();
    // The calls of the library `name` of that major version (libNAME.so.VERSION, or a path without the
    // suffix), loaded and kept for the life of the process; nothing when the library or one of its calls is
    // missing.
    static std::optional<HeifLibrary> open(const QString& name, int majorVersion);
};

} // namespace tavren

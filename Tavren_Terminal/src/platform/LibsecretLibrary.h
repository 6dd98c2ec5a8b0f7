#pragma once

// libsecret (through GLib) first: Qt's keyword macros must not be defined while GLib's headers are read.
#include <libsecret/secret.h>

#include <QString>

#include <optional>

namespace tavren {

// libsecret, opened by the first keyring call rather than by the loader before the program starts: the
// library and what it brings (GIO, GObject, GModule, libmount, libblkid, libselinux, libffi) are then loaded
// and bound on the thread that makes the call, usually a worker's, instead of ahead of the first window.  The
// GLib calls the store makes are taken from the same library's dependencies, so that the program itself needs
// none of GLib's libraries either.
struct LibsecretLibrary {
    decltype(&secret_service_get_sync) serviceGetSync = nullptr;
    decltype(&secret_service_unlock_sync) serviceUnlockSync = nullptr;
    decltype(&secret_collection_for_alias_sync) collectionForAliasSync = nullptr;
    decltype(&secret_collection_get_locked) collectionGetLocked = nullptr;
    decltype(&secret_collection_search_sync) collectionSearchSync = nullptr;
    decltype(&secret_item_create_sync) itemCreateSync = nullptr;
    decltype(&secret_item_delete_sync) itemDeleteSync = nullptr;
    decltype(&secret_item_get_attributes) itemGetAttributes = nullptr;
    decltype(&secret_item_get_label) itemGetLabel = nullptr;
    decltype(&secret_item_get_locked) itemGetLocked = nullptr;
    decltype(&secret_item_get_secret) itemGetSecret = nullptr;
    decltype(&secret_item_set_attributes_sync) itemSetAttributesSync = nullptr;
    decltype(&secret_item_set_label_sync) itemSetLabelSync = nullptr;
    decltype(&secret_item_set_secret_sync) itemSetSecretSync = nullptr;
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;
    // SECRET_ERROR, G_DBUS_ERROR and G_IO_ERROR are calls of these.
    decltype(&secret_error_get_quark) secretErrorQuark = nullptr;
    decltype(&g_dbus_error_quark) dbusErrorQuark = nullptr;
    decltype(&g_io_error_quark) ioErrorQuark = nullptr;

    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_hash_table_new) hashTableNew = nullptr;
    decltype(&g_hash_table_insert) hashTableInsert = nullptr;
    decltype(&g_hash_table_lookup) hashTableLookup = nullptr;
    decltype(&g_hash_table_unref) hashTableUnref = nullptr;
    decltype(&g_str_hash) strHash = nullptr;
    decltype(&g_str_equal) strEqual = nullptr;
    decltype(&g_list_append) listAppend = nullptr;
    decltype(&g_list_free) listFree = nullptr;
    decltype(&g_list_free_full) listFreeFull = nullptr;
    decltype(&g_free) freeMemory = nullptr;
    decltype(&g_error_free) errorFree = nullptr;

    // The process's one copy, opened on the first call and kept; null when the library or one of its calls
    // cannot be found, which the store treats like a session without a keyring.
    static const LibsecretLibrary* shared();
    // The calls of the library `name` of that major version (libNAME.so.VERSION, or a path without the
    // suffix), loaded and kept for the life of the process; nothing when the library or one of its calls is
    // missing.
    static std::optional<LibsecretLibrary> open(const QString& name, int majorVersion);
};

} // namespace tavren

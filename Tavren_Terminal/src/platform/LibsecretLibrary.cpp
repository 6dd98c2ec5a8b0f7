/*
 * Binds the libsecret and GLib calls of the keyring store at run time, so that they are looked up
 * by name instead of linked. LibsecretLibrary::open loads the library, has the two resolvers fill
 * a table of function pointers, and hands the table out only when every name was found.
 * LibsecretLibrary::shared does this once per process and gives each later caller the same table,
 * or null when that one attempt failed.
 */
#include "platform/LibsecretLibrary.h"

#include "platform/LoadedLibrary.h"

namespace tavren {

using loaded_library::resolveCall;

namespace {

// The name and the member in a row must belong to the same function: resolveCall casts whatever
// address it finds to the member's type, so the compiler cannot notice a mismatch. The chain stops
// at the first missing name and leaves the later members null.
bool resolveSecretCalls(QLibrary& library, LibsecretLibrary& secret)
{
    return resolveCall(library, "secret_service_get_sync", secret.serviceGetSync)
        && resolveCall(library, "secret_service_unlock_sync", secret.serviceUnlockSync)
        && resolveCall(library, "secret_collection_for_alias_sync", secret.collectionForAliasSync)
        && resolveCall(library, "secret_collection_get_locked", secret.collectionGetLocked)
        && resolveCall(library, "secret_collection_search_sync", secret.collectionSearchSync)
        && resolveCall(library, "secret_item_create_sync", secret.itemCreateSync)
        && resolveCall(library, "secret_item_delete_sync", secret.itemDeleteSync)
        && resolveCall(library, "secret_item_get_attributes", secret.itemGetAttributes)
        && resolveCall(library, "secret_item_get_label", secret.itemGetLabel)
        && resolveCall(library, "secret_item_get_locked", secret.itemGetLocked)
        && resolveCall(library, "secret_item_get_secret", secret.itemGetSecret)
        && resolveCall(library, "secret_item_set_attributes_sync", secret.itemSetAttributesSync)
        && resolveCall(library, "secret_item_set_label_sync", secret.itemSetLabelSync)
        && resolveCall(library, "secret_item_set_secret_sync", secret.itemSetSecretSync)
        && resolveCall(library, "secret_value_new", secret.valueNew)
        && resolveCall(library, "secret_value_get", secret.valueGet)
        && resolveCall(library, "secret_value_unref", secret.valueUnref)
        && resolveCall(library, "secret_error_get_quark", secret.secretErrorQuark);
}

// GLib's names are looked up through libsecret's own handle, which works because libsecret depends
// on GLib.
bool resolveGlibCalls(QLibrary& library, LibsecretLibrary& secret)
{
    return resolveCall(library, "g_dbus_error_quark", secret.dbusErrorQuark)
        && resolveCall(library, "g_io_error_quark", secret.ioErrorQuark)
        && resolveCall(library, "g_object_unref", secret.objectUnref)
        && resolveCall(library, "g_hash_table_new", secret.hashTableNew)
        && resolveCall(library, "g_hash_table_insert", secret.hashTableInsert)
        && resolveCall(library, "g_hash_table_lookup", secret.hashTableLookup)
        && resolveCall(library, "g_hash_table_unref", secret.hashTableUnref)
        && resolveCall(library, "g_str_hash", secret.strHash)
        && resolveCall(library, "g_str_equal", secret.strEqual)
        && resolveCall(library, "g_list_append", secret.listAppend)
        && resolveCall(library, "g_list_free", secret.listFree)
        && resolveCall(library, "g_list_free_full", secret.listFreeFull)
        && resolveCall(library, "g_free", secret.freeMemory)
        && resolveCall(library, "g_error_free", secret.errorFree);
}

} // namespace

std::optional<LibsecretLibrary> LibsecretLibrary::open(const QString& name, int majorVersion)
{
    // Never unloaded (a QLibrary leaves the library mapped when it goes): GLib and GIO keep types, threads
    // and the session bus connection they made for the life of the process.  Every call is bound at once,
    // as the linker would have.
    QLibrary library(name, majorVersion);
    if (!loaded_library::loadForGood(library))
        return std::nullopt;
    LibsecretLibrary secret;
    // One missing call rejects the whole table, so code holding a table may use its members
    // without null checks.
    if (!resolveSecretCalls(library, secret) || !resolveGlibCalls(library, secret))
        return std::nullopt;
    // The pointers stay valid after the local QLibrary is destroyed, because the library remains
    // mapped.
    return secret;
}

const LibsecretLibrary* LibsecretLibrary::shared()
{
    // A static local is initialised once even when several threads arrive together. A failure is
    // kept as well, so a library installed later is not noticed until the program restarts.
    static const std::optional<LibsecretLibrary> library
        = open(QStringLiteral(TAVREN_LIBSECRET_NAME), TAVREN_LIBSECRET_MAJOR);
    return library ? &*library : nullptr;
}

} // namespace tavren

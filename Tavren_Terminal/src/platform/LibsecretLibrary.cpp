#include "platform/LibsecretLibrary.h"

#include <QLibrary>

namespace tavren {

namespace {

// A handle's lookup also searches the libraries it brought in, which is where the GLib calls are found.
template <typename Function>
bool resolveLibsecretCall(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

bool resolveSecretCalls(QLibrary& library, LibsecretLibrary& secret)
{
    return resolveLibsecretCall(library, "secret_service_get_sync", secret.serviceGetSync)
        && resolveLibsecretCall(library, "secret_service_unlock_sync", secret.serviceUnlockSync)
        && resolveLibsecretCall(library, "secret_collection_for_alias_sync", secret.collectionForAliasSync)
        && resolveLibsecretCall(library, "secret_collection_get_locked", secret.collectionGetLocked)
        && resolveLibsecretCall(library, "secret_collection_search_sync", secret.collectionSearchSync)
        && resolveLibsecretCall(library, "secret_item_create_sync", secret.itemCreateSync)
        && resolveLibsecretCall(library, "secret_item_delete_sync", secret.itemDeleteSync)
        && resolveLibsecretCall(library, "secret_item_get_attributes", secret.itemGetAttributes)
        && resolveLibsecretCall(library, "secret_item_get_label", secret.itemGetLabel)
        && resolveLibsecretCall(library, "secret_item_get_locked", secret.itemGetLocked)
        && resolveLibsecretCall(library, "secret_item_get_secret", secret.itemGetSecret)
        && resolveLibsecretCall(library, "secret_item_set_attributes_sync", secret.itemSetAttributesSync)
        && resolveLibsecretCall(library, "secret_item_set_label_sync", secret.itemSetLabelSync)
        && resolveLibsecretCall(library, "secret_item_set_secret_sync", secret.itemSetSecretSync)
        && resolveLibsecretCall(library, "secret_value_new", secret.valueNew)
        && resolveLibsecretCall(library, "secret_value_get", secret.valueGet)
        && resolveLibsecretCall(library, "secret_value_unref", secret.valueUnref)
        && resolveLibsecretCall(library, "secret_error_get_quark", secret.secretErrorQuark);
}

bool resolveGlibCalls(QLibrary& library, LibsecretLibrary& secret)
{
    return resolveLibsecretCall(library, "g_dbus_error_quark", secret.dbusErrorQuark)
        && resolveLibsecretCall(library, "g_io_error_quark", secret.ioErrorQuark)
        && resolveLibsecretCall(library, "g_object_unref", secret.objectUnref)
        && resolveLibsecretCall(library, "g_hash_table_new", secret.hashTableNew)
        && resolveLibsecretCall(library, "g_hash_table_insert", secret.hashTableInsert)
        && resolveLibsecretCall(library, "g_hash_table_lookup", secret.hashTableLookup)
        && resolveLibsecretCall(library, "g_hash_table_unref", secret.hashTableUnref)
        && resolveLibsecretCall(library, "g_str_hash", secret.strHash)
        && resolveLibsecretCall(library, "g_str_equal", secret.strEqual)
        && resolveLibsecretCall(library, "g_list_append", secret.listAppend)
        && resolveLibsecretCall(library, "g_list_free", secret.listFree)
        && resolveLibsecretCall(library, "g_list_free_full", secret.listFreeFull)
        && resolveLibsecretCall(library, "g_free", secret.freeMemory)
        && resolveLibsecretCall(library, "g_error_free", secret.errorFree);
}

} // namespace

std::optional<LibsecretLibrary> LibsecretLibrary::open(const QString& name, int majorVersion)
{
    // Never unloaded (a QLibrary leaves the library mapped when it goes): GLib and GIO keep types, threads
    // and the session bus connection they made for the life of the process.  Every call is bound at once,
    // as the linker would have.
    QLibrary library(name, majorVersion);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        return std::nullopt;
    LibsecretLibrary secret;
    if (!resolveSecretCalls(library, secret) || !resolveGlibCalls(library, secret))
        return std::nullopt;
    return secret;
}

const LibsecretLibrary* LibsecretLibrary::shared()
{
    static const std::optional<LibsecretLibrary> library
        = open(QStringLiteral(TAVREN_LIBSECRET_NAME), TAVREN_LIBSECRET_MAJOR);
    return library ? &*library : nullptr;
}

} // namespace tavren

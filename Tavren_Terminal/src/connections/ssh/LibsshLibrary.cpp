/*
 * Fills a table of libssh function pointers at run time, so callers reach the library through the
 * table instead of linking to it. `open` loads the library and resolves the calls in three groups,
 * for session, login and channel; a single missing name makes the whole table unusable. `shared`
 * does this once per process, runs the library's init and hands out the same table from then on.
 */
#include "connections/ssh/LibsshLibrary.h"

#include "platform/LoadedLibrary.h"

namespace tavren {

using loaded_library::resolveCall;

namespace {

// The chain stops at the first name that is not found and leaves the remaining pointers null, so a
// false result means the table must not be used. A call added to the struct needs its line in one
// of these three functions, or its pointer stays null.
bool resolveSessionCalls(QLibrary& library, LibsshLibrary& ssh)
{
    return resolveCall(library, "ssh_init", ssh.init) && resolveCall(library, "ssh_new", ssh.newSession)
        && resolveCall(library, "ssh_free", ssh.freeSession)
        && resolveCall(library, "ssh_options_set", ssh.optionsSet)
        && resolveCall(library, "ssh_connect", ssh.connect)
        && resolveCall(library, "ssh_disconnect", ssh.disconnect)
        && resolveCall(library, "ssh_get_error", ssh.getError)
        && resolveCall(library, "ssh_get_fd", ssh.getFd)
        && resolveCall(library, "ssh_get_status", ssh.getStatus)
        && resolveCall(library, "ssh_is_connected", ssh.isConnected)
        && resolveCall(library, "ssh_set_blocking", ssh.setBlocking)
        && resolveCall(library, "ssh_get_server_publickey", ssh.getServerPublicKey)
        && resolveCall(library, "ssh_pki_export_pubkey_base64", ssh.exportPublicKeyBase64)
        && resolveCall(library, "ssh_pki_import_privkey_base64", ssh.importPrivateKeyBase64)
        && resolveCall(library, "ssh_key_free", ssh.keyFree)
        && resolveCall(library, "ssh_string_free_char", ssh.stringFreeChar);
}

// The login calls: the none request, the list of accepted methods, and the password and key
// offers.
bool resolveLoginCalls(QLibrary& library, LibsshLibrary& ssh)
{
    return resolveCall(library, "ssh_userauth_none", ssh.userauthNone)
        && resolveCall(library, "ssh_userauth_list", ssh.userauthList)
        && resolveCall(library, "ssh_userauth_password", ssh.userauthPassword)
        && resolveCall(library, "ssh_userauth_publickey", ssh.userauthPublicKey);
}

// The channel calls, from opening a session channel with its terminal and shell to reading,
// writing and closing.
bool resolveChannelCalls(QLibrary& library, LibsshLibrary& ssh)
{
    return resolveCall(library, "ssh_channel_new", ssh.channelNew)
        && resolveCall(library, "ssh_channel_free", ssh.channelFree)
        && resolveCall(library, "ssh_channel_open_session", ssh.channelOpenSession)
        && resolveCall(library, "ssh_set_channel_callbacks", ssh.setChannelCallbacks)
        && resolveCall(library, "ssh_channel_request_pty_size", ssh.channelRequestPtySize)
        && resolveCall(library, "ssh_channel_change_pty_size", ssh.channelChangePtySize)
        && resolveCall(library, "ssh_channel_request_shell", ssh.channelRequestShell)
        && resolveCall(library, "ssh_channel_write", ssh.channelWrite)
        && resolveCall(library, "ssh_channel_read_nonblocking", ssh.channelReadNonblocking)
        && resolveCall(library, "ssh_channel_poll", ssh.channelPoll)
        && resolveCall(library, "ssh_channel_is_eof", ssh.channelIsEof)
        && resolveCall(library, "ssh_channel_is_closed", ssh.channelIsClosed)
        && resolveCall(library, "ssh_channel_close", ssh.channelClose);
}

} // namespace

std::optional<LibsshLibrary> LibsshLibrary::open(const QString& name, int majorVersion)
{
    // Never unloaded: libssh's initialisation (OpenSSL's and its own) is undone only by its destructor at
    // the process's end, and a session's callbacks point into it.
    QLibrary library(name, majorVersion);
    if (!loaded_library::loadForGood(library))
        return std::nullopt;
    // Filled locally and returned only when complete, so a caller never sees a table with some
    // pointers null.
    LibsshLibrary ssh;
    if (!resolveSessionCalls(library, ssh) || !resolveLoginCalls(library, ssh)
        || !resolveChannelCalls(library, ssh))
        return std::nullopt;
    return ssh;
}

const LibsshLibrary* LibsshLibrary::shared()
{
    // A function-local static is initialised once even when several threads arrive together. A
    // failed opening is kept too: later calls return null without trying again.
    static const std::optional<LibsshLibrary> library = [] {
        // Name and major version are macros set outside this code; the name must be a string
        // literal for `QStringLiteral` to accept it.
        std::optional<LibsshLibrary> opened = open(QStringLiteral(TAVREN_LIBSSH_NAME), TAVREN_LIBSSH_MAJOR);
        // Its constructor has already done this; the call keeps working with a libssh built without one,
        // and counts only once either way.
        if (opened)
            opened->init();
        return opened;
    }();
    // The pointer leads into the static itself, so callers share it and must not free it.
    return library ? &*library : nullptr;
}

} // namespace tavren

#pragma once

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <QString>

#include <optional>

namespace tavren {

// libssh, opened by the first SSH connection rather than by the loader before the program starts: it is then
// loaded and bound on the worker thread of that connection, and a session that never opens one never maps
// it (what it needs besides, libcrypto, zlib and GSSAPI, the program or Qt Network loads anyway).  Loading
// it runs libssh's own initialisation (its library constructor), as at start-up.
struct LibsshLibrary {
    decltype(&ssh_init) init = nullptr;
    decltype(&ssh_new) newSession = nullptr;
    decltype(&ssh_free) freeSession = nullptr;
    decltype(&ssh_options_set) optionsSet = nullptr;
    decltype(&ssh_connect) connect = nullptr;
    decltype(&ssh_disconnect) disconnect = nullptr;
    decltype(&ssh_get_error) getError = nullptr;
    decltype(&ssh_get_fd) getFd = nullptr;
    decltype(&ssh_get_status) getStatus = nullptr;
    decltype(&ssh_is_connected) isConnected = nullptr;
    decltype(&ssh_set_blocking) setBlocking = nullptr;
    decltype(&ssh_get_server_publickey) getServerPublicKey = nullptr;
    decltype(&ssh_pki_export_pubkey_base64) exportPublicKeyBase64 = nullptr;
    decltype(&ssh_pki_import_privkey_base64) importPrivateKeyBase64 = nullptr;
    decltype(&ssh_key_free) keyFree = nullptr;
    decltype(&ssh_string_free_char) stringFreeChar = nullptr;

    decltype(&ssh_userauth_none) userauthNone = nullptr;
    decltype(&ssh_userauth_list) userauthList = nullptr;
    decltype(&ssh_userauth_password) userauthPassword = nullptr;
    decltype(&ssh_userauth_publickey) userauthPublicKey = nullptr;

    decltype(&ssh_channel_new) channelNew = nullptr;
    decltype(&ssh_channel_free) channelFree = nullptr;
    decltype(&ssh_channel_open_session) channelOpenSession = nullptr;
    decltype(&ssh_set_channel_callbacks) setChannelCallbacks = nullptr;
    decltype(&ssh_channel_request_pty_size) channelRequestPtySize = nullptr;
    decltype(&ssh_channel_change_pty_size) channelChangePtySize = nullptr;
    decltype(&ssh_channel_request_shell) channelRequestShell = nullptr;
    decltype(&ssh_channel_write) channelWrite = nullptr;
    decltype(&ssh_channel_read_nonblocking) channelReadNonblocking = nullptr;
    decltype(&ssh_channel_poll) channelPoll = nullptr;
    decltype(&ssh_channel_is_eof) channelIsEof = nullptr;
    decltype(&ssh_channel_is_closed) channelIsClosed = nullptr;
    decltype(&ssh_channel_close) channelClose = nullptr;

    // The process's one copy, opened and initialised on the first call (from any thread; the others wait
    // for it) and kept; null when the library or one of its calls cannot be found.
    static const LibsshLibrary* shared();
    // The calls of the library `name` of that major version (libNAME.so.VERSION, or a path without the
    // suffix), loaded and kept for the life of the process; nothing when the library or one of its calls is
    // missing.
    static std::optional<LibsshLibrary> open(const QString& name, int majorVersion);
};

} // namespace tavren

// The program's own definitions of the libssh functions the SSH client calls, each passing the call on to
// libssh's, which is opened with the first of them (OnDemandLibrary.h): linked, libssh brought libcrypto and
// the Kerberos libraries into every launch.  Declared as libssh's headers declare them, so that a definition
// that no longer matches fails to compile; ssh_callbacks_init is a macro and needs none.
#include "platform/ondemand/OnDemandLibrary.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

namespace {

// Whichever forwarder below runs first opens libssh; later calls, from any thread, get the same
// object with the same handle.
const tavren::on_demand::OnDemandLibrary& libssh()
{
    static const tavren::on_demand::OnDemandLibrary library(TAVREN_LIBSSH_SONAME);
    return library;
}

} // namespace

// The name serves as type, as template instance and as the text to look up, so a forwarder cannot
// fetch another function's address by a slip in a string.
#define TAVREN_LIBSSH_CALL(name) tavren::on_demand::real<&libssh, &name>(#name)

extern "C" {

int ssh_channel_change_pty_size(ssh_channel channel, int cols, int rows)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_change_pty_size)(channel, cols, rows);
}

int ssh_channel_close(ssh_channel channel)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_close)(channel);
}

void ssh_channel_free(ssh_channel channel)
{
    TAVREN_LIBSSH_CALL(ssh_channel_free)(channel);
}

int ssh_channel_is_closed(ssh_channel channel)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_is_closed)(channel);
}

int ssh_channel_is_eof(ssh_channel channel)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_is_eof)(channel);
}

// The channel is tied to its session and must not be used after ssh_free on that session.
ssh_channel ssh_channel_new(ssh_session session)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_new)(session);
}

int ssh_channel_open_session(ssh_channel channel)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_open_session)(channel);
}

// Gives the number of bytes waiting; negative values stand for an error or the end of the stream.
int ssh_channel_poll(ssh_channel channel, int is_stderr)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_poll)(channel, is_stderr);
}

// Zero means that nothing is there now and not that the stream has ended, which ssh_channel_is_eof
// tells.
int ssh_channel_read_nonblocking(ssh_channel channel, void* dest, uint32_t count, int is_stderr)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_read_nonblocking)(channel, dest, count, is_stderr);
}

int ssh_channel_request_pty_size(ssh_channel channel, const char* term, int cols, int rows)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_request_pty_size)(channel, term, cols, rows);
}

int ssh_channel_request_shell(ssh_channel channel)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_request_shell)(channel);
}

// May take fewer than len bytes; the result says how many, and the caller sends the rest.
int ssh_channel_write(ssh_channel channel, const void* data, uint32_t len)
{
    return TAVREN_LIBSSH_CALL(ssh_channel_write)(channel, data, len);
}

// On a non-blocking session SSH_AGAIN asks for the same call again later.
int ssh_connect(ssh_session session)
{
    return TAVREN_LIBSSH_CALL(ssh_connect)(session);
}

void ssh_disconnect(ssh_session session)
{
    TAVREN_LIBSSH_CALL(ssh_disconnect)(session);
}

void ssh_free(ssh_session session)
{
    TAVREN_LIBSSH_CALL(ssh_free)(session);
}

// The text belongs to the session and can change with its next error, so it is copied if it is to
// be kept.
const char* ssh_get_error(void* error)
{
    return TAVREN_LIBSSH_CALL(ssh_get_error)(error);
}

// The descriptor is for waiting on; the session owns it, so the caller does not close it.
socket_t ssh_get_fd(ssh_session session)
{
    return TAVREN_LIBSSH_CALL(ssh_get_fd)(session);
}

// The key handed out is the caller's, to be released with ssh_key_free.
int ssh_get_server_publickey(ssh_session session, ssh_key* key)
{
    return TAVREN_LIBSSH_CALL(ssh_get_server_publickey)(session, key);
}

int ssh_get_status(ssh_session session)
{
    return TAVREN_LIBSSH_CALL(ssh_get_status)(session);
}

int ssh_init(void)
{
    return TAVREN_LIBSSH_CALL(ssh_init)();
}

int ssh_is_connected(ssh_session session)
{
    return TAVREN_LIBSSH_CALL(ssh_is_connected)(session);
}

void ssh_key_free(ssh_key key)
{
    TAVREN_LIBSSH_CALL(ssh_key_free)(key);
}

ssh_session ssh_new(void)
{
    return TAVREN_LIBSSH_CALL(ssh_new)();
}

// The type decides what value points to: text for SSH_OPTIONS_HOST, an unsigned int for
// SSH_OPTIONS_PORT. The compiler cannot check the pair.
int ssh_options_set(ssh_session session, enum ssh_options_e type, const void* value)
{
    return TAVREN_LIBSSH_CALL(ssh_options_set)(session, type, value);
}

// The text is allocated by libssh and goes back through ssh_string_free_char.
int ssh_pki_export_pubkey_base64(const ssh_key key, char** b64_key)
{
    return TAVREN_LIBSSH_CALL(ssh_pki_export_pubkey_base64)(key, b64_key);
}

// On success *pkey is a new key for ssh_key_free.
int ssh_pki_import_privkey_base64(
    const char* b64_key, const char* passphrase, ssh_auth_callback auth_fn, void* auth_data, ssh_key* pkey)
{
    return TAVREN_LIBSSH_CALL(ssh_pki_import_privkey_base64)(b64_key, passphrase, auth_fn, auth_data, pkey);
}

// Zero makes the session non-blocking, after which calls may answer SSH_AGAIN.
void ssh_set_blocking(ssh_session session, int blocking)
{
    TAVREN_LIBSSH_CALL(ssh_set_blocking)(session, blocking);
}

// libssh keeps the pointer and does not copy the structure, so cb must live as long as the channel
// can call it.
int ssh_set_channel_callbacks(ssh_channel channel, ssh_channel_callbacks cb)
{
    return TAVREN_LIBSSH_CALL(ssh_set_channel_callbacks)(channel, cb);
}

void ssh_string_free_char(char* s)
{
    TAVREN_LIBSSH_CALL(ssh_string_free_char)(s);
}

// The result is a bit mask of methods. The server names them in answer to an attempt, so
// ssh_userauth_none comes first.
int ssh_userauth_list(ssh_session session, const char* username)
{
    return TAVREN_LIBSSH_CALL(ssh_userauth_list)(session, username);
}

int ssh_userauth_none(ssh_session session, const char* username)
{
    return TAVREN_LIBSSH_CALL(ssh_userauth_none)(session, username);
}

// SSH_AUTH_PARTIAL means that this step was accepted but the server wants another method as well.
int ssh_userauth_password(ssh_session session, const char* username, const char* password)
{
    return TAVREN_LIBSSH_CALL(ssh_userauth_password)(session, username, password);
}

int ssh_userauth_publickey(ssh_session session, const char* username, const ssh_key privkey)
{
    return TAVREN_LIBSSH_CALL(ssh_userauth_publickey)(session, username, privkey);
}

} // extern "C"

/*
 * Holds the editing state of one favourite between opening the form and saving it. Setters store a
 * value and emit changed(); those for host, port and protocol also schedule a delayed probe, whose
 * answer sets the server type, and the start of a probe tries to fill the login from the keyring.
 * save() checks the fields and returns a new record for the caller to store, but writes the login
 * and the certificate setting itself. The constructor neither probes nor reads the keyring, so
 * prepareOnAppear() has to follow it.
 */
#include "favorites/FavoriteEditorForm.h"

#include "connections/CertificateTrust.h"
#include "connections/KeychainHelper.h"
#include "connections/ssh/SSHKeyStore.h"
#include "favorites/CertificateNotice.h"
#include "favorites/FormInput.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace tavren {

FavoriteEditorForm::FavoriteEditorForm(std::optional<Favorite> existing, QObject* parent)
    : FavoriteEditorForm(std::move(existing), Services {}, parent)
{
}

FavoriteEditorForm::FavoriteEditorForm(std::optional<Favorite> existing, Services services, QObject* parent)
    : QObject(parent)
    , existing_(std::move(existing))
    , scheduler_(services.scheduler ? *services.scheduler : Scheduler::system())
    , probe_(std::move(services.probe))
    , certificateTrust_(services.certificateTrust ? *services.certificateTrust : CertificateTrust::shared())
    , hasLoginKey_(std::move(services.hasLoginKey))
{
    // Services left empty get the real implementation here, so the rest of the form can call them
    // without checking.
    if (!probe_) {
        probe_ = [](const QString& host, quint16 port, bool usesTLS, QObject* context,
                     ServerTypeProbe::Done done) {
            ServerTypeProbe::check(host, port, usesTLS, context, std::move(done));
        };
    }
    if (!hasLoginKey_)
        hasLoginKey_ = [] { return SSHKeyStore::hasLoginKey(); };
    // A new favourite keeps the members' initial values.
    if (!existing_)
        return;
    const Favorite& favorite = *existing_;
    editorKind_ = favorite.connectionProtocol == ConnectionProtocol::localShell ? EditorKind::localShell
                                                                                : EditorKind::bbs;
    name_ = favorite.name;
    host_ = favorite.host;
    portString_ = QString::number(favorite.port);
    usesTLS_ = favorite.usesTLS;
    selectedProtocol_ = favorite.connectionProtocol;
    isTavren_ = favorite.isTavren;
    checkedFor_ = favorite.serverTypeCheckedFor;
    sendDELForBackspace_ = favorite.sendDELForBackspace;
    keepAliveInterval_ = favorite.keepAliveInterval;
    // This setting belongs to the trust store and not to the favourite, so it is read from there;
    // save() writes it back.
    if (const std::optional<CertificateTrust::Board> board = certificateTrust_.board(favorite.host))
        requireTrustedCertificate_ = board->requireTrusted;
    shellPath_ = favorite.shellPath.value_or(QString());
    // Joined with spaces because save() splits the text at whitespace again.
    shellArgumentsText_ = favorite.shellArguments.value_or(QStringList()).join(u' ');
    workingDirectory_ = favorite.workingDirectory.value_or(QString());
}

FavoriteEditorForm::~FavoriteEditorForm()
{
    // The waiting callback uses this form, so it must not run once the form is gone.
    probeWait_.cancel();
}

const std::array<FavoriteEditorForm::KeepAliveChoice, 4>& FavoriteEditorForm::keepAliveChoices()
{
    static const std::array<KeepAliveChoice, 4> choices { { { "Off", 0 }, { "30s", 30 }, { "60s", 60 },
        { "120s", 120 } } };
    return choices;
}

void FavoriteEditorForm::setEditorKind(EditorKind kind)
{
    // Switching keeps the other half's fields and starts nothing by itself.
    if (kind == editorKind_)
        return;
    editorKind_ = kind;
    emit changed();
}

void FavoriteEditorForm::setName(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    emit changed();
}

void FavoriteEditorForm::setHost(const QString& host)
{
    if (host == host_)
        return;
    host_ = host;
    // Scheduled before the signal, so a listener that asks for serverType() already sees the new
    // checking state.
    scheduleServerProbe();
    emit changed();
}

void FavoriteEditorForm::setPortString(const QString& port)
{
    if (port == portString_)
        return;
    portString_ = port;
    scheduleServerProbe();
    emit changed();
}

void FavoriteEditorForm::setSelectedProtocol(ConnectionProtocol protocol)
{
    // A local shell is chosen with setEditorKind(), not as a protocol; the form keeps the last
    // network protocol meanwhile.
    if (protocol == selectedProtocol_ || protocol == ConnectionProtocol::localShell)
        return;
    selectedProtocol_ = protocol;
    applyProtocolChange();
    emit changed();
}

// Carries the port along with the protocol. An empty port gets the default, 2301 for telnetTLS; a
// port from a known family moves within it, so "23" becomes "992" and "2300" becomes "2301". A
// custom port such as "5000", or text that is no number, stays as typed.
void FavoriteEditorForm::applyProtocolChange()
{
    if (portString_.isEmpty()) {
        portString_ = QString::number(defaultPort(selectedProtocol_));
    } else if (const std::optional<qint64> typed = FormInput::wholeNumber(portString_)) {
        if (const std::optional<qint64> moved = defaultPort(*typed, selectedProtocol_))
            portString_ = QString::number(*moved);
    }
    // Must be set before the probe is scheduled, since the TLS flag is part of the address that
    // decides whether the answer is already known.
    usesTLS_ = selectedProtocol_ == ConnectionProtocol::telnetTLS;
    scheduleServerProbe();
}

void FavoriteEditorForm::setUsername(const QString& username)
{
    if (username == username_)
        return;
    username_ = username;
    // Remembered so that a name the user has emptied isn't filled in again from the keyring.
    usernameEdited_ = true;
    // A password filled for "tester" must not stay behind when the name typed goes on to "testerkeyuser".
    if (passwordFilledFor_ && *passwordFilledFor_ != FormInput::trimmed(username_))
        withdrawFilledPassword();
    // Comes after the withdrawal, because the lookup returns at once while a password is present.
    // The new name can then bring in its own stored password.
    loadStoredCredentials();
    emit changed();
}

void FavoriteEditorForm::setPassword(const QString& password)
{
    if (password == password_)
        return;
    password_ = password;
    // Marks the password as the user's own: the lookup during editing no longer fills it, even
    // once it is emptied, and a later change of user name no longer clears it.
    passwordEdited_ = true;
    passwordFilledFor_.reset();
    emit changed();
}

// Leaves passwordEdited_ alone, so a stored password for another name can still be filled in
// afterwards.
void FavoriteEditorForm::withdrawFilledPassword()
{
    password_.clear();
    passwordFilledFor_.reset();
}

void FavoriteEditorForm::setSendDELForBackspace(bool on)
{
    sendDELForBackspace_ = on;
    emit changed();
}

void FavoriteEditorForm::setKeepAliveInterval(qint64 seconds)
{
    keepAliveInterval_ = seconds;
    emit changed();
}

void FavoriteEditorForm::setRequireTrustedCertificate(bool on)
{
    requireTrustedCertificate_ = on;
    emit changed();
}

void FavoriteEditorForm::setShellPath(const QString& path)
{
    shellPath_ = path;
    emit changed();
}

void FavoriteEditorForm::setShellArgumentsText(const QString& text)
{
    shellArgumentsText_ = text;
    emit changed();
}

void FavoriteEditorForm::setWorkingDirectory(const QString& path)
{
    workingDirectory_ = path;
    emit changed();
}

// Call when the form is shown. A local shell has neither login nor server to look up. The signals
// wait until both the login and the probe state are set, so listeners see them together.
void FavoriteEditorForm::prepareOnAppear()
{
    if (editorKind_ != EditorKind::bbs)
        return;
    const bool filled = loadCredentialsOnAppear();
    scheduleServerProbe();
    emit changed();
    if (filled)
        emit loginFilled(true);
}

bool FavoriteEditorForm::hasUsableAddress() const
{
    return FormInput::isCompleteHost(host_) && FormInput::probePort(portString_).has_value();
}

// Restarts detection for the current address. Whatever was waiting or running before is made void
// first, so no old answer can land on a new address, even when no new probe follows.
void FavoriteEditorForm::scheduleServerProbe()
{
    // A running probe isn't stopped; its answer is recognised as old. If it started at generation
    // 4 and an edit makes it 5, the callback compares 4 with 5 and drops the result.
    ++probeGeneration_;
    probeWait_.cancel();
    waitingProbe_.reset();
    unreachable_ = false;
    const std::optional<quint16> port = FormInput::probePort(portString_);
    const QString host = FormInput::trimmed(host_);
    // A board whose answer is known is not asked again: each probe is a login attempt the board's operator
    // sees, and some boards hold a node for a while after one.
    const bool known = port && checkedFor_ == Favorite::serverTypeAddress(host, *port, usesTLS_);
    if (!FormInput::isCompleteHost(host_) || !port || known) {
        // The dropped answer returns before it clears this flag, so it has to be cleared here or
        // the form would go on showing a check.
        if (isProbing_) {
            isProbing_ = false;
            emit changed();
        }
        return;
    }
    // Covers the delay as well as the request. isTavren_ keeps its earlier value until an answer
    // arrives.
    isProbing_ = true;
    waitingProbe_ = WaitingProbe { host, *port };
    // Each further address edit cancels this wait and starts a new one, so typing a host leads to
    // one probe after the last key and not one per letter.
    probeWait_ = scheduler_.schedule(probeDelay, this, [this] { startWaitingProbe(); });
}

// Skips the rest of the delay; with no probe waiting it does nothing.
void FavoriteEditorForm::finishAddressEditing()
{
    startWaitingProbe();
}

void FavoriteEditorForm::startWaitingProbe()
{
    if (!waitingProbe_)
        return;
    probeWait_.cancel();
    // Taking the address empties the slot, so of the timer and finishAddressEditing() the second
    // finds nothing, and one edit can't send two probes.
    const WaitingProbe waiting = *std::exchange(waitingProbe_, std::nullopt);
    const quint64 generation = probeGeneration_;
    // Done here and not in setHost(), so the keyring is asked about a settled address and not
    // about each partly typed host.
    loadStoredCredentials();
    // Copied because the answer must be filed under the address that was asked, whatever the
    // fields hold by then.
    const bool tls = usesTLS_;
    probe_(waiting.host, waiting.port, tls, this,
        [this, generation, host = waiting.host, port = waiting.port, tls](ServerTypeProbe::Outcome outcome) {
            if (generation != probeGeneration_)
                return;
            // An unreachable board says nothing about what it runs: the flag stays as it was, and the label
            // says that nothing answered.
            if (outcome == ServerTypeProbe::Outcome::unreachable) {
                // checkedFor_ isn't updated, so the same address will be asked again the next time
                // a probe is scheduled.
                unreachable_ = true;
            } else {
                isTavren_ = outcome == ServerTypeProbe::Outcome::tavren;
                checkedFor_ = Favorite::serverTypeAddress(host, port, tls);
            }
            isProbing_ = false;
            emit changed();
        });
}

void FavoriteEditorForm::loadStoredCredentials()
{
    // Only empty fields the user has not edited are filled: a value from the keyring never mixes with what
    // the user types.
    if (!password_.isEmpty() || passwordEdited_ || FormInput::isBlank(host_))
        return;
    const std::optional<qint64> port = FormInput::wholeNumber(portString_);
    // The range check also keeps the conversion to int below from losing digits.
    if (!port || *port < 0 || *port > Favorite::maximumPort)
        return;
    const QString account = FormInput::trimmed(username_);
    if (account.isEmpty() && usernameEdited_)
        return;
    // With no name typed the lookup names no account, and the login it finds supplies the name as
    // well as the password.
    const std::optional<KeychainHelper::Login> login
        = KeychainHelper::loadCredential(FormInput::trimmed(host_), int(*port), usesTLS_,
            account.isEmpty() ? std::nullopt : std::optional(account));
    if (!login)
        return;
    const bool fillsUsername = account.isEmpty();
    if (fillsUsername)
        username_ = login->username;
    password_ = login->password;
    // setUsername() compares against this name to tell when the filled password no longer fits. It
    // is trimmed on both sides, so a trailing space doesn't clear the password.
    passwordFilledFor_ = FormInput::trimmed(username_);
    emit changed();
    // The argument tells listeners whether the user name was filled too, or the password alone.
    emit loginFilled(fillsUsername);
}

// Looks up the login under the saved record's address and user name, or under the fields for a new
// favourite. It overwrites both login fields without asking whether they were edited, so it
// belongs to the opening of the form. It emits nothing; the result tells prepareOnAppear() whether
// to signal.
bool FavoriteEditorForm::loadCredentialsOnAppear()
{
    QString host;
    qint64 port = 2300;
    bool tls = usesTLS_;
    std::optional<QString> account;
    if (existing_) {
        host = existing_->host;
        port = existing_->port;
        tls = existing_->usesTLS;
        account = existing_->username;
    } else {
        host = host_;
        // For a new favourite, a port that is empty or no number is looked up as 2300.
        port = FormInput::wholeNumber(portString_).value_or(2300);
    }
    if (host.isEmpty() || port < 0 || port > Favorite::maximumPort)
        return false;
    if (const std::optional<KeychainHelper::Login> login
        = KeychainHelper::loadCredential(host, int(port), tls, account)) {
        username_ = login->username;
        password_ = login->password;
        passwordFilledFor_ = FormInput::trimmed(username_);
        return true;
    }
    return false;
}

// Decides whether save() will produce a record. An empty shell path or working directory is valid
// and is left out of the record; one that is filled in must exist at this moment.
bool FavoriteEditorForm::canSave() const
{
    if (FormInput::isBlank(name_))
        return false;
    if (editorKind_ == EditorKind::localShell) {
        if (!shellPath_.isEmpty()) {
            const QFileInfo shell(shellPath_);
            // The directory test is needed because directories usually carry the execute
            // permission too.
            if (!shell.exists() || shell.isDir() || !shell.isExecutable())
                return false;
        }
        if (!workingDirectory_.isEmpty() && !QFileInfo(workingDirectory_).isDir())
            return false;
        return true;
    }
    // A port outside 1…65535 could never be stored or reach a connection.
    return !FormInput::isBlank(host_) && FormInput::storablePort(portString_).has_value();
}

// Returns nothing, and writes nothing to the keyring or the trust store, when canSave() is false.
std::optional<Favorite> FavoriteEditorForm::save()
{
    if (!canSave())
        return std::nullopt;
    Favorite record;
    record.name = FormInput::trimmed(name_);
    // An edited favourite keeps its id, because other per-board data is keyed by it, and its
    // creation time. A new one gets both here.
    record.id = existing_ ? existing_->id : QUuid::createUuid();
    record.createdAt = existing_ ? existing_->createdAt : QDateTime::currentDateTimeUtc();

    // Returns before any login or certificate is written. Board settings such as isTavren and the
    // keep-alive interval stay at their defaults in the record, even if the form still holds them.
    if (editorKind_ == EditorKind::localShell) {
        record.host.clear();
        record.port = 0;
        record.connectionProtocol = ConnectionProtocol::localShell;
        if (!shellPath_.isEmpty())
            record.shellPath = shellPath_;
        const QStringList arguments
            = shellArgumentsText_.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (!arguments.isEmpty())
            record.shellArguments = arguments;
        if (!workingDirectory_.isEmpty())
            record.workingDirectory = workingDirectory_;
        return record;
    }

    const QString host = FormInput::trimmed(host_);
    // canSave() has already found this port storable, so the optional holds a value.
    const qint64 port = *FormInput::storablePort(portString_);
    // The same test that shows the notice, so the toggle isn't written for a board it doesn't
    // concern.
    if (CertificateNotice::applies(certificateTrust_, host))
        certificateTrust_.setRequireTrusted(requireTrustedCertificate_, host);
    record.host = host;
    record.port = port;
    record.connectionProtocol = selectedProtocol_;
    record.usesTLS = selectedProtocol_ == ConnectionProtocol::telnetTLS;
    record.isTavren = isTavren_;
    // May belong to an earlier address. If "host:23" was checked and the port is now 2300, the two
    // texts differ, isServerTypeKnown() is false and the board counts as unchecked.
    record.serverTypeCheckedFor = checkedFor_;
    record.sendDELForBackspace = sendDELForBackspace_;
    record.keepAliveInterval = keepAliveInterval_;

    if (isTavren_ || selectedProtocol_ == ConnectionProtocol::ssh) {
        const QString user = FormInput::trimmed(username_);
        saveLogin(host, int(port));
        if (!user.isEmpty())
            record.username = user;
    } else if (existing_) {
        // The login fields aren't shown for such a board, so the recorded name is carried over
        // instead of being lost.
        record.username = existing_->username;
    }
    return record;
}

// Brings the keyring in line with the login fields. Name and password together are saved; a name
// alone keeps or takes over a stored password; an empty name removes the entry of the name on
// record.
void FavoriteEditorForm::saveLogin(const QString& host, int port)
{
    const QString user = FormInput::trimmed(username_);
    const bool ssh = selectedProtocol_ == ConnectionProtocol::ssh;
    const std::optional<QString> oldUser = existing_ ? existing_->username : std::nullopt;
    if (!user.isEmpty() && !password_.isEmpty()) {
        KeychainHelper::saveCredential(host, port, usesTLS_, user, password_);
        return;
    }
    if (!user.isEmpty()) {
        // An empty password field isn't a request to erase: an entry already stored for this name
        // stays as it is.
        if (KeychainHelper::loadCredential(host, port, usesTLS_, user))
            return;
        if (oldUser) {
            if (const auto old = KeychainHelper::loadCredential(host, port, usesTLS_, *oldUser)) {
                // A changed user name keeps the password; the old entry stays.
                KeychainHelper::saveCredential(host, port, usesTLS_, user, old->password);
                return;
            }
        }
        // The name on record lets an SSH board be logged in to with the key.
        if (ssh)
            KeychainHelper::saveCredential(host, port, usesTLS_, user, QString());
        return;
    }
    // Reached with an empty name, which means the user has given up the stored login, whatever the
    // password field holds.
    if (oldUser)
        KeychainHelper::deleteCredential(host, port, usesTLS_, *oldUser);
}

void FavoriteEditorForm::forgetDeletedAccount()
{
    // Uses the saved address and name, not the fields, which may have been edited since. A port
    // outside the range skips the keyring, but the fields are cleared all the same.
    if (existing_ && existing_->username && existing_->hasConnectablePort())
        KeychainHelper::deleteCredential(
            existing_->host, int(existing_->port), existing_->usesTLS, *existing_->username);
    clearLoginFields();
}

void FavoriteEditorForm::clearLoginFields()
{
    // Set directly, because setUsername() would start a keyring lookup and mark the name as
    // edited.
    username_.clear();
    password_.clear();
    passwordFilledFor_.reset();
    emit changed();
}

// The order decides. A running check hides the earlier answer, and a board known as Tavren stays
// so when a later probe finds it unreachable, since that outcome leaves isTavren_ alone.
FavoriteEditorForm::ServerType FavoriteEditorForm::serverType() const
{
    if (isProbing_)
        return ServerType::checking;
    if (isTavren_)
        return ServerType::tavren;
    // Without a usable address the hint to enter one is shown instead.
    if (unreachable_ && hasUsableAddress())
        return ServerType::unreachable;
    if (hasUsableAddress())
        return ServerType::standard;
    return ServerType::needsAddress;
}

QString FavoriteEditorForm::serverTypeText(ServerType type)
{
    switch (type) {
    case ServerType::checking:
        return QStringLiteral("Checking server...");
    case ServerType::tavren:
        return QStringLiteral("Tavren BBS Server");
    case ServerType::standard:
        return QStringLiteral("Standard BBS (Tavren BBS not detected)");
    case ServerType::unreachable:
        return QStringLiteral("Not reachable: nothing answered at this host and port.");
    case ServerType::needsAddress:
        return QStringLiteral("Enter host and port to auto-detect server type");
    }
    return {};
}

// The same condition under which save() stores a login, so fields that are hidden aren't written.
// The two must change together.
bool FavoriteEditorForm::showsLoginGroup() const
{
    return isTavren_ || selectedProtocol_ == ConnectionProtocol::ssh;
}

// Asks the saved record, not the name field, because forgetDeletedAccount() removes the login of
// that record.
bool FavoriteEditorForm::showsDeleteAccountRow() const
{
    return isTavren_ && selectedProtocol_ != ConnectionProtocol::ssh && existing_ && existing_->username;
}

QString FavoriteEditorForm::loginGroupTitle() const
{
    return selectedProtocol_ == ConnectionProtocol::ssh ? QStringLiteral("SSH Credentials")
                                                        : QStringLiteral("Auto-Login");
}

QString FavoriteEditorForm::usernamePlaceholder() const
{
    return selectedProtocol_ == ConnectionProtocol::ssh ? QStringLiteral("Required")
                                                        : QStringLiteral("Optional");
}

QString FavoriteEditorForm::passwordPlaceholder() const
{
    // The key is looked for on each call and for SSH alone, so a key made while the form is open
    // changes the text at the next refresh.
    return selectedProtocol_ == ConnectionProtocol::ssh && !hasLoginKey_() ? QStringLiteral("Required")
                                                                           : QStringLiteral("Optional");
}

QString FavoriteEditorForm::loginNote() const
{
    if (selectedProtocol_ != ConnectionProtocol::ssh)
        return QStringLiteral("Credentials are stored in your keyring.");
    if (hasLoginKey_())
        return QStringLiteral(
            "Logs in with your SSH key first (Settings \u203A SSH), then the password if there is one.");
    return QStringLiteral(
        "Username and password are required for SSH, unless you make an SSH key in Settings.");
}

bool FavoriteEditorForm::showsCertificateNotice() const
{
    // The host may be passed untrimmed, as applies() trims it.
    return CertificateNotice::applies(certificateTrust_, host_);
}

// Finds the login shell of the current user in the account database, with /bin/sh when there is no
// entry or the entry names no shell.
QString FavoriteEditorForm::loginShellPlaceholder()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when the system states no size, and 16384 bytes are used then. A buffer
    // that is too small makes the lookup fail, which ends in the fallback.
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // A result of 0 isn't enough: a user without an entry also gives 0, with found left null. The
    // shell text lies in the buffer, so it is copied into a QString before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_shell && found->pw_shell[0] != '\0')
        return QString::fromLocal8Bit(found->pw_shell);
    return QStringLiteral("/bin/sh");
}

} // namespace tavren

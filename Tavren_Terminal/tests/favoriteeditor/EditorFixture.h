/*
 * Runs a FavoriteEditorForm whose surroundings are all under the test's control. Secrets go to
 * in-memory stores, certificate pins to a settings file in a temporary folder, and waiting ends
 * when the test advances scheduler_. Probes are collected in probes_ and answered by calling their
 * done callback. A test seeds the stores, calls makeForm, and edits and reads the form.
 */
#pragma once

#include "AppStateFakes.h"

#include "connections/CertificateTrust.h"
#include "favorites/FavoriteEditorForm.h"

#include <vector>

namespace tavren::test {

// A form over an in-memory keyring, a pin store of its own and a probe the test answers by hand.
class EditorFixture : public testing::Test {
protected:
    struct ProbeCall {
        QString host;
        quint16 port;
        bool usesTLS;
        ServerTypeProbe::Done done;
    };

    void SetUp() override
    {
        SecretStore::replaceForTesting(&preferred_, &legacy_);
        KeychainHelper::resetForTesting();
    }
    void TearDown() override
    {
        // The form goes first, while the stores it works with are still in place.
        form_.reset();
        SecretStore::replaceForTesting(nullptr, nullptr);
    }

    FavoriteEditorForm::Services services()
    {
        FavoriteEditorForm::Services made;
        made.scheduler = &scheduler_;
        made.certificateTrust = &trust_;
        // Reads the flag at each call, so a test can change it after the form is made.
        made.hasLoginKey = [this] { return loginKeyStored_; };
        made.probe
            = [this](const QString& host, quint16 port, bool usesTLS, QObject*, ServerTypeProbe::Done done) {
                  probes_.push_back({ host, port, usesTLS, std::move(done) });
              };
        return made;
    }

    // Destroys the form made before, so references to that one become invalid.
    FavoriteEditorForm& makeForm(std::optional<Favorite> existing = std::nullopt)
    {
        form_ = std::make_unique<FavoriteEditorForm>(std::move(existing), services());
        return *form_;
    }

    void saveLogin(const QString& host, int port, bool tls, const QString& user, const QString& password)
    {
        ASSERT_TRUE(KeychainHelper::saveCredential(host, port, tls, user, password));
    }

    std::optional<KeychainHelper::Login> login(const QString& host, int port, bool tls, const QString& user)
    {
        return KeychainHelper::loadCredential(host, port, tls, user);
    }

    void storeBoards(const CertificateTrust::BoardMap& boards)
    {
        suite_.setValue(CertificateTrust::storageKey, CertificateTrust::encodeBoards(boards));
        trust_.allBoards(); // re-reads the stored map
    }

    // The order matters: suite_ needs the folder and trust_ needs suite_, while form_, declared
    // last, is destroyed first.
    QTemporaryDir dir_;
    Defaults suite_ { dir_.filePath("suite.conf") };
    CertificateTrust trust_ { suite_ };
    InMemorySecretStore preferred_;
    InMemorySecretStore legacy_;
    ManualScheduler scheduler_;
    bool loginKeyStored_ = false;
    std::vector<ProbeCall> probes_;
    std::unique_ptr<FavoriteEditorForm> form_;
};

} // namespace tavren::test

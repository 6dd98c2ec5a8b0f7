#pragma once

#include "TestCertificates.h"

#include "connections/CertificateTrust.h"
#include "platform/SharedSuite.h"

#include <QEventLoop>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace tavren::test {

// Points HOME and the XDG folders at a fresh folder for the whole test program, before anything reads a
// path, so that downloads land in a private Downloads folder and no test touches the user's settings.
struct PrivateHome {
    PrivateHome();
    QString downloads() const { return dir.path() + QStringLiteral("/Downloads"); }
    QTemporaryDir dir;
};

const PrivateHome& privateHome();

// Runs the event loop until the condition holds or ten seconds have passed; true when it holds.  The
// condition is looked at every few milliseconds and after every event.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10'000);

// Certificates made once per program: a test CA, two self-signed board certificates for the loopback names
// and a leaf the CA signed for them.
struct TestTls {
    CertificateFiles ca, board, reinstalled, signedLeaf;
};
const TestTls* testTls();

// A `CertificateTrust` over a settings file of its own that trusts only the test CA.
struct TrustFixture {
    TrustFixture();
    QTemporaryDir dir;
    std::unique_ptr<SharedSuite> suite;
    std::unique_ptr<CertificateTrust> trust;
};

// The refusal sentences, after the host.
inline const QString pinDiffersText = QStringLiteral(
    " sent a different certificate from the one it used before. Tavren Terminal refused it. "
    "If the board was reinstalled, forget the old certificate in Settings › Board Certificates.");
inline const QString notTrustedText = QStringLiteral(" sent a certificate that isn't trusted.");

} // namespace tavren::test

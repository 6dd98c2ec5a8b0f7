#pragma once

#include <QDir>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace tavren::test {

// Whether this process runs in the private session of tests/peers/with-keyring.sh: its own HOME and its own
// keyring, both thrown away afterwards.
inline bool insidePrivateKeyring()
{
    const QString privateHome = qEnvironmentVariable("TAVREN_TEST_HOME");
    return !privateHome.isEmpty() && QDir(privateHome) == QDir(QDir::homePath());
}

// For a gallery or demo that writes into the keyring (a login key, trusted hosts): outside the private
// session it says why it will not run and returns false, so that a developer's own key and trusted hosts
// are never replaced by examples.
inline bool requirePrivateKeyring(const char* program)
{
    if (insidePrivateKeyring())
        return true;
    std::fprintf(stderr,
        "%s stores an SSH key and trusted hosts in the keyring, so it runs only in a keyring of its own: "
        "tests/peers/with-keyring.sh %s ...\n",
        program, program);
    return false;
}

} // namespace tavren::test

// libsecret opened by name on the first keyring call: a system without it, or a library of that name that
// lacks one of the calls, is a session without a keyring, never a call through a null pointer.  The store
// over the real library and a real keyring is checked by the keyring tests (tests/credentials).

// GLib's headers before any of Qt's (LibsecretLibrary.h).
#include "platform/LibsecretLibrary.h"

#include "TavrenANSI/Log.h"
#include "platform/LibsecretStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace tavren {
namespace {

TEST(LibsecretLibrary, AMissingLibraryOrCallGivesNothing)
{
    const struct {
        const char* name;
        int majorVersion;
    } missing[] = { { "tavren-absent-secret", 0 }, { "/nonexistent/libsecret-1", 0 }, { "secret-1", 99 },
        { "c", 6 }, { "glib-2.0", 0 } };
    for (const auto& library : missing)
        EXPECT_FALSE(LibsecretLibrary::open(QString::fromLatin1(library.name), library.majorVersion))
            << library.name;
}

// The build's own soname: libsecret-1-0 comes with the headers the build needs.  A few calls are made, so
// that a pointer bound to the wrong name would show.
TEST(LibsecretLibrary, TheInstalledOneIsOpenedOnceWithItsCallsAndGlibs)
{
    const LibsecretLibrary* secret = LibsecretLibrary::shared();
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(LibsecretLibrary::shared(), secret);

    SecretValue* value = secret->valueNew("hunter2", 7, "text/plain");
    ASSERT_NE(value, nullptr);
    gsize length = 0;
    EXPECT_EQ(QByteArray(secret->valueGet(value, &length), 7), QByteArray("hunter2"));
    EXPECT_EQ(length, 7u);
    secret->valueUnref(value);

    GHashTable* table = secret->hashTableNew(secret->strHash, secret->strEqual);
    char name[] = "service";
    char service[] = "tavren-test://library";
    secret->hashTableInsert(table, name, service);
    EXPECT_STREQ(static_cast<const char*>(secret->hashTableLookup(table, "service")), service);
    EXPECT_EQ(secret->hashTableLookup(table, "account"), nullptr);
    secret->hashTableUnref(table);

    EXPECT_NE(secret->secretErrorQuark(), 0u);
    EXPECT_NE(secret->dbusErrorQuark(), secret->ioErrorQuark());
}

// Every call of a store whose library could not be opened answers Unavailable, as without a keyring, and the
// debug log says why.
TEST(LibsecretStoreWithoutTheLibrary, EveryCallIsUnavailableAndTheLogSaysWhy)
{
    const std::optional<LibsecretLibrary> absent = LibsecretLibrary::open("tavren-absent-secret", 0);
    LibsecretStore store(absent ? &*absent : nullptr);
    const SecretQuery query { "tavren-test://absent", QString("alice") };

    QTemporaryDir logDir;
    Log::resetForTesting();
    Log::setLogFilePath(logDir.filePath("client.log").toStdString());
    Log::setDebugLogging(true);
    EXPECT_EQ(store.find(query).status, SecretStatus::Unavailable);
    EXPECT_EQ(
        store.update(query, { "alice", "second", std::nullopt, std::nullopt }), SecretStatus::Unavailable);
    EXPECT_EQ(store.add({ query.service, "alice", "first", std::nullopt, std::nullopt }),
        SecretStatus::Unavailable);
    EXPECT_EQ(store.store({ query.service, "alice", "first", std::nullopt, std::nullopt }),
        SecretStatus::Unavailable);
    EXPECT_EQ(store.remove(query), SecretStatus::Unavailable);
    const SecretListing listed = store.list();
    EXPECT_EQ(listed.status, SecretStatus::Unavailable);
    EXPECT_TRUE(listed.items.isEmpty());
    const SecretListing searched = store.searchWithoutUnlocking(query);
    EXPECT_EQ(searched.status, SecretStatus::Unavailable);
    EXPECT_TRUE(searched.items.isEmpty());
    Log::setDebugLogging(false);
    Log::resetForTesting();
    Log::setLogFilePath(std::nullopt);

    QFile log(logDir.filePath("client.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray sentence
        = "[SecretStore] No Secret Service: libsecret could not be loaded, so the keyring is unavailable.";
    EXPECT_EQ(log.readAll().count(sentence), 7);
}

} // namespace
} // namespace tavren

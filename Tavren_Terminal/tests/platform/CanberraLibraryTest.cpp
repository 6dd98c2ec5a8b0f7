// libcanberra opened by name on the first theme sound: a desktop without it, or a library of that name that
// lacks one of the calls, is a desktop without a sound theme, never a call through a null pointer.

#include "platform/CanberraLibrary.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

TEST(CanberraLibrary, AMissingLibraryOrCallGivesNothing)
{
    const struct {
        const char* name;
        int majorVersion;
    } missing[] = { { "tavren-absent-canberra", 0 }, { "/nonexistent/libcanberra", 0 }, { "canberra", 99 },
        { "c", 6 } };
    for (const auto& library : missing)
        EXPECT_FALSE(CanberraLibrary::open(QString::fromLatin1(library.name), library.majorVersion))
            << library.name;
}

// The build's own soname: libcanberra0 comes with the headers the build needs.
TEST(CanberraLibrary, TheInstalledOneIsOpenedOnceAndMakesAContext)
{
    const CanberraLibrary* canberra = CanberraLibrary::shared();
    ASSERT_NE(canberra, nullptr);
    EXPECT_EQ(CanberraLibrary::shared(), canberra);
    ca_context* context = nullptr;
    ASSERT_EQ(canberra->contextCreate(&context), CA_SUCCESS);
    EXPECT_EQ(canberra->contextDestroy(context), CA_SUCCESS);
}

} // namespace
} // namespace tavren

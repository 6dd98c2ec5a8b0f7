/*
 * Reads the running kernel's release text and takes up to three dot-separated numbers from its
 * start.
 */
#include "TavrenANSI/KernelVersion.h"

#include <charconv>

#include <sys/utsname.h>

namespace tavren {

KernelVersion KernelVersion::parse(std::string_view release)
{
    KernelVersion version;
    long* numbers[] = { &version.major, &version.minor, &version.patch };
    const char* cursor = release.data();
    const char* end = release.data() + release.size();
    // Stops at the first part that is no number or has no dot after it, leaving later fields at
    // their initial values: "6.8.0-45" gives 6, 8, 0, while "6.8-rc1" sets no patch.
    for (long* number : numbers) {
        auto [next, error] = std::from_chars(cursor, end, *number);
        if (error != std::errc())
            break;
        cursor = next;
        if (cursor == end || *cursor != '.')
            break;
        ++cursor;
    }
    return version;
}

std::string KernelVersion::currentRelease()
{
    struct utsname name { };
    if (::uname(&name) != 0)
        return {};
    return name.release;
}

KernelVersion KernelVersion::current()
{
    return parse(currentRelease());
}

} // namespace tavren

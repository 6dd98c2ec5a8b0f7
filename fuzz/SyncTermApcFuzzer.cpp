// SyncTERM APC payloads: blob cache writes, lists, queries and sound commands, several per run so that
// the cache carries state from one to the next.  Records separated by NUL are separate payloads.
#include "FuzzSupport.h"

#include "TavrenANSI/syncterm/SyncTermAPC.h"

#include <cstring>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SyncTermAPC apc;
    size_t start = 0;
    while (start <= size) {
        const void* nul = start < size ? std::memchr(data + start, 0, size - start) : nullptr;
        const size_t end = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
        (void)apc.handle(std::span<const uint8_t>(data + start, end - start));
        start = end + 1;
    }
    return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

// A broken invariant stops the run like a crash, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace tavren::fuzz {

// The first input byte picks how the rest is cut into chunks, as a connection would deliver it.
struct ChunkedInput {
    size_t chunk;
    std::span<const uint8_t> stream;

    ChunkedInput(const uint8_t* data, size_t size)
    {
        static constexpr size_t sizes[] = { 1, 2, 3, 5, 8, 13, 64, 512, 1448, 4096, 65536 };
        chunk = size > 0 ? sizes[data[0] % (sizeof sizes / sizeof sizes[0])] : 1;
        stream = size > 0 ? std::span<const uint8_t>(data + 1, size - 1) : std::span<const uint8_t>();
    }
};

} // namespace tavren::fuzz

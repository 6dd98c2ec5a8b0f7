/*
 * Passes the bytes through one stack buffer, writing out each read in full before the next.
 */
#include "platform/DescriptorCopy.h"

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace tavren {

int copyAllBytes(int from, int to)
{
    char buffer[256 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take less than asked: of 1000 bytes, a first write of 600 moves done to 600
        // and the next sends 400.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
    }
}

} // namespace tavren

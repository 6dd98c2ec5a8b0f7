#pragma once

namespace tavren {

// Copies everything `from` still holds to `to`, both open descriptors, in large reads and writes that resume
// after a signal.  Returns 0 once `from` is at its end, else the errno of the read or write that failed.
int copyAllBytes(int from, int to);

} // namespace tavren

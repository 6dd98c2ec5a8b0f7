#pragma once

// libvterm's parser and screen fed the way our byte path is, as a speed peer.

#include <cstddef>
#include <cstdint>

struct VTerm;

namespace tavren::bench {

class VTermPeer {
public:
    VTermPeer(int width, int height, int maxScrollback);
    ~VTermPeer();
    VTermPeer(const VTermPeer&) = delete;
    VTermPeer& operator=(const VTermPeer&) = delete;

    void feed(const std::uint8_t* bytes, std::size_t size);
    // Rows the screen handed to the scrollback so far.
    long pushedRows() const { return pushedRows_; }

private:
    VTerm* vterm_ = nullptr;
    long pushedRows_ = 0;
};

} // namespace tavren::bench

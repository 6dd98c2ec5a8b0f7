#pragma once

// libtsm's parser and screen fed the way our byte path is, as a speed peer.

#include <cstddef>
#include <cstdint>

struct tsm_screen;
struct tsm_vte;

namespace tavren::bench {

class TsmPeer {
public:
    TsmPeer(int width, int height, int maxScrollback);
    ~TsmPeer();
    TsmPeer(const TsmPeer&) = delete;
    TsmPeer& operator=(const TsmPeer&) = delete;

    void feed(const std::uint8_t* bytes, std::size_t size);

private:
    tsm_screen* screen_ = nullptr;
    tsm_vte* vte_ = nullptr;
};

} // namespace tavren::bench

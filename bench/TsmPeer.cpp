/*
 * Feeds terminal bytes through libtsm's VTE parser into a libtsm screen, drawing nothing and
 * throwing replies away.
 */
#include "TsmPeer.h"

#include <libtsm.h>

namespace tavren::bench {
namespace {

// Replies to the host go nowhere: the workloads ask nothing.
void discardReply(tsm_vte*, const char*, size_t, void*) { }

} // namespace

TsmPeer::TsmPeer(int width, int height, int maxScrollback)
{
    tsm_screen_new(&screen_, nullptr, nullptr);
    tsm_screen_resize(screen_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    tsm_screen_set_max_sb(screen_, static_cast<unsigned>(maxScrollback));
    tsm_vte_new(&vte_, screen_, discardReply, nullptr, nullptr, nullptr);
}

TsmPeer::~TsmPeer()
{
    // The parser was built on the screen, so it is released first and the screen after it.
    tsm_vte_unref(vte_);
    tsm_screen_unref(screen_);
}

void TsmPeer::feed(const std::uint8_t* bytes, std::size_t size)
{
    tsm_vte_input(vte_, reinterpret_cast<const char*>(bytes), size);
}

} // namespace tavren::bench

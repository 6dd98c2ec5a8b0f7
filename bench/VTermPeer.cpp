#include "VTermPeer.h"

#include <vterm.h>

namespace tavren::bench {
namespace {

// libvterm keeps no scrollback of its own; a pushed row is only counted, as the shared peer script does.
int pushLine(int cols, const VTermScreenCell* cells, void* user)
{
    auto* target = static_cast<long*>(user);
    ++*target;
    (void)cols;
    (void)cells;
    return 1;
}

const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c {};
    c.sb_pushline = pushLine;
    return c;
}();

} // namespace

VTermPeer::VTermPeer(int width, int height, int)
    : vterm_(vterm_new(height, width))
{
    vterm_set_utf8(vterm_, 1);
    VTermScreen* screen = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen, &callbacks, &pushedRows_);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

VTermPeer::~VTermPeer()
{
    vterm_free(vterm_);
}

void VTermPeer::feed(const std::uint8_t* bytes, std::size_t size)
{
    vterm_input_write(vterm_, reinterpret_cast<const char*>(bytes), size);
}

} // namespace tavren::bench

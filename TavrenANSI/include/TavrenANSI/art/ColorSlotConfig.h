#pragma once

#include "TavrenANSI/art/ColorSlot.h"
#include "TavrenANSI/screen/TextAttributes.h"

#include <map>

namespace tavren {

// The attributes of each text role.  A new config holds the built-in attributes of all 18 slots.
struct ColorSlotConfig {
    std::map<ColorSlot, TextAttributes> slots;

    ColorSlotConfig();

    static TextAttributes defaultAttributes(ColorSlot slot);

    // The stored attributes, or the default attributes when the slot is missing.
    TextAttributes operator[](ColorSlot slot) const;
    void set(ColorSlot slot, const TextAttributes& attributes) { slots[slot] = attributes; }
};

} // namespace tavren

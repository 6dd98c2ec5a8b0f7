/*
 * Gives each colour slot its text attributes. The constructor walks the list of slots and fills a
 * map with the default for each, and the index operator reads that map back. Slots with a colour
 * of their own get a foreground on black, bold or not; the numbered ones get the plain
 * TextAttributes defaults.
 */
#include "TavrenANSI/art/ColorSlotConfig.h"

namespace tavren {
namespace {

TextAttributes onBlack(ANSIColorIndex foreground, bool bold)
{
    return TextAttributes::withColors(foreground, ANSIColorIndex::black, bold);
}

} // namespace

ColorSlotConfig::ColorSlotConfig()
{
    for (ColorSlot slot : allColorSlots)
        slots.emplace(slot, defaultAttributes(slot));
}

TextAttributes ColorSlotConfig::defaultAttributes(ColorSlot slot)
{
    using C = ANSIColorIndex;
    switch (slot) {
    case ColorSlot::defaultText:
        return onBlack(C::white, false);
    case ColorSlot::prompt:
        return onBlack(C::cyan, true);
    case ColorSlot::userInput:
        return onBlack(C::white, true);
    case ColorSlot::menuCommand:
        return onBlack(C::yellow, true);
    case ColorSlot::header:
        return onBlack(C::cyan, true);
    case ColorSlot::systemMessage:
        return onBlack(C::green, false);
    case ColorSlot::errorMessage:
        return onBlack(C::red, true);
    case ColorSlot::chatText:
        return onBlack(C::green, true);
    case ColorSlot::messageBody:
        return onBlack(C::white, false);
    case ColorSlot::quotedText:
        return onBlack(C::cyan, false);
    case ColorSlot::fileInfo:
        return onBlack(C::yellow, false);
    case ColorSlot::userName:
        return onBlack(C::magenta, true);
    case ColorSlot::dateTime:
        return onBlack(C::green, false);
    case ColorSlot::statistics:
        return onBlack(C::yellow, false);
    // These leave the switch and take the plain defaults below. They are listed by name, with no
    // default label, so that a compiler can warn about a slot that was added but not handled.
    case ColorSlot::slot14:
    case ColorSlot::slot15:
    case ColorSlot::slot16:
    case ColorSlot::slot17:
        break;
    }
    return TextAttributes::defaults();
}

TextAttributes ColorSlotConfig::operator[](ColorSlot slot) const
{
    // A lookup by find never inserts, so it works on a const object, and a slot without an entry
    // reads as the plain defaults.
    auto found = slots.find(slot);
    return found == slots.end() ? TextAttributes::defaults() : found->second;
}

} // namespace tavren

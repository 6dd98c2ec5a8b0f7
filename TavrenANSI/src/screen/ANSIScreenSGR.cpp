#include "TavrenANSI/screen/ANSIScreen.h"

#include "screen/PackedAttributes.h"
#include "screen/SgrEffects.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tavren {
namespace {

std::uint8_t clampByte(std::int64_t value)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
}

void setColor(TextAttributes& attributes, bool foreground, TerminalColor color)
{
    (foreground ? attributes.foreground : attributes.background) = color;
}

// The parameters of a list that holds them inline, read without the list's check for the wide form.
class NarrowParams {
public:
    NarrowParams(const std::uint16_t* values, std::size_t count)
        : values_(values)
        , count_(count)
    {
    }
    std::size_t size() const { return count_; }
    std::int64_t operator[](std::size_t index) const { return values_[index]; }

private:
    const std::uint16_t* values_;
    std::size_t count_;
};

// The index after the code at i and the sub-parameters joined to it by colons (4:3, 58:2::r:g:b).
template <typename Params>
std::size_t afterSubParameters(const Params& params, const ANSISeparators& separators, std::size_t i)
{
    std::size_t last = i;
    while (last < separators.size() && separators[last] == ':' && last + 1 < params.size())
        ++last;
    return last + 1;
}

// 38/48 at index i: `5;v` picks a palette entry, `2;r;g;b` (or `2:cs:r:g:b`) a direct colour.  Returns
// the index of the next code; a form that is cut short changes nothing and moves on by one, so the
// numbers after it are read as ordinary codes.
template <typename Params>
std::size_t applyExtendedColor(TextAttributes& attributes, const Params& params,
    const ANSISeparators& separators, std::size_t i, bool foreground)
{
    const std::size_t count = params.size();
    if (i + 1 >= count)
        return i + 1;
    const std::int64_t kind = params[i + 1];
    if (kind == 5) {
        if (i + 2 >= count)
            return i + 1;
        setColor(attributes, foreground, TerminalColor::palette(clampByte(params[i + 2])));
        return i + 3;
    }
    if (kind != 2)
        return i + 1;
    // The colon form carries a colour-space number before the components.
    std::size_t k;
    if (i < separators.size())
        k = separators[i] == ':' ? 3 : 2;
    else if (count - i < 6)
        k = 2;
    else
        k = params[i + 2] == 0 ? 3 : 2;
    if (i + k + 2 >= count)
        return i + 1;
    setColor(attributes, foreground,
        TerminalColor::rgb(
            clampByte(params[i + k]), clampByte(params[i + k + 1]), clampByte(params[i + k + 2])));
    return i + k + 3;
}

// The codes in order.
template <typename Params>
void applyCodes(TextAttributes& a, const Params& params, const ANSISeparators& separators)
{
    const bool colons = separators.hasColons();
    std::size_t i = 0;
    while (i < params.size()) {
        const std::int64_t code = params[i];
        switch (code) {
        case 0:
            a = TextAttributes::defaults();
            break;
        case 1:
            a.bold = true;
            break;
        case 2:
            a.dim = true;
            break;
        case 3:
            a.italic = true;
            break;
        case 4:
            // 4:0 is underline off; 4:1 ... 4:5 are underline styles, all shown as the one underline.
            a.underline = !(colons && i < separators.size() && separators[i] == ':' && i + 1 < params.size()
                && params[i + 1] == 0);
            break;
        case 5:
        case 6:
            a.blink = true;
            break;
        case 7:
            a.reverse = true;
            break;
        case 8:
            a.hidden = true;
            break;
        case 9:
            a.strikethrough = true;
            break;
        // 21 is bold-off here, as boards use it, not double underline.
        case 21:
        case 22:
            a.bold = false;
            a.dim = false;
            break;
        case 23:
            a.italic = false;
            break;
        case 24:
            a.underline = false;
            break;
        case 25:
            a.blink = false;
            break;
        case 27:
            a.reverse = false;
            break;
        case 28:
            a.hidden = false;
            break;
        case 29:
            a.strikethrough = false;
            break;
        case 38:
        case 48: {
            std::size_t next = applyExtendedColor(a, params, separators, i, code == 38);
            i = colons ? std::max(next, afterSubParameters(params, separators, i)) : next;
            continue;
        }
        case 39:
            a.foreground = TerminalColor::defaultColor();
            break;
        case 49:
            a.background = TerminalColor::defaultColor();
            break;
        default:
            if (code >= 30 && code <= 37)
                a.foreground = TerminalColor::palette(static_cast<std::uint8_t>(code - 30));
            else if (code >= 40 && code <= 47)
                a.background = TerminalColor::palette(static_cast<std::uint8_t>(code - 40));
            else if (code >= 90 && code <= 97)
                a.foreground = TerminalColor::palette(static_cast<std::uint8_t>(code - 82));
            else if (code >= 100 && code <= 107)
                a.background = TerminalColor::palette(static_cast<std::uint8_t>(code - 92));
            break;
        }
        // Sub-parameters belong to their code: those of codes read as one number (58:2::r:g:b, the
        // underline colour) are skipped, never read as codes of their own.
        i = colons ? afterSubParameters(params, separators, i) : i + 1;
    }
}

// Attributes with every bit zero or every bit one.
TextAttributes filled(unsigned char byte)
{
    TextAttributes attributes;
    std::memset(static_cast<void*>(&attributes), byte, sizeof attributes);
    return attributes;
}

// The colour bits of attributes whose only non-zero field is one colour.
std::uint64_t colorBits(bool foreground, TerminalColor color)
{
    TextAttributes attributes = filled(0);
    setColor(attributes, foreground, color);
    return PackedAttributes::of(attributes).colors;
}

} // namespace

// Each code applied alone by applyCodes to attributes of all zero and all one bits: a bit that comes out
// the same from both is set to it, one that follows its input is kept.
SgrEffects::SgrEffects()
{
    const TextAttributes zeros = filled(0);
    const TextAttributes ones = filled(0xFF);
    for (std::uint16_t code = 0; code < codeCount; ++code) {
        TextAttributes fromZeros = zeros;
        TextAttributes fromOnes = ones;
        applyCodes(fromZeros, NarrowParams(&code, 1), ANSISeparators());
        applyCodes(fromOnes, NarrowParams(&code, 1), ANSISeparators());
        const PackedAttributes low = PackedAttributes::of(fromZeros);
        const PackedAttributes high = PackedAttributes::of(fromOnes);
        Effect& effect = effects_[code];
        effect.keepColors = high.colors & ~low.colors;
        effect.setColors = low.colors;
        effect.keepFlags = static_cast<std::uint8_t>(high.flags & ~low.flags);
        effect.setFlags = low.flags;
        effect.extended = code == 38 || code == 48;
    }
    for (bool foreground : { false, true }) {
        Palette& palette = palettes_[foreground ? 1 : 0];
        TextAttributes others = ones;
        setColor(others, foreground, TerminalColor());
        palette.keep = PackedAttributes::of(others).colors & ~colorBits(foreground, TerminalColor());
        palette.entryZero = colorBits(foreground, TerminalColor::palette(0));
        palette.indexShift
            = std::countr_zero(colorBits(foreground, TerminalColor::palette(1)) ^ palette.entryZero);
    }
}

const SgrEffects& SgrEffects::table()
{
    static const SgrEffects effects;
    return effects;
}

void ANSIScreen::applySGR(const ANSIParams& params, const ANSISeparators& separators)
{
    const std::uint16_t* values = params.narrowValues();
    if (values != nullptr && !separators.hasColons()) {
        PackedAttributes attributes = PackedAttributes::of(currentAttributes_);
        if (SgrEffects::table().apply(attributes, values, params.size())) {
            attributes.storeTo(currentAttributes_);
            return;
        }
    }
    if (values != nullptr)
        applyCodes(currentAttributes_, NarrowParams(values, params.size()), separators);
    else
        applyCodes(currentAttributes_, params, separators);
}

} // namespace tavren

/*
 * Builds key events for the tests and renders byte strings as hexadecimal, keeping a missing
 * result apart from an empty one.
 */
#pragma once

#include "TavrenANSI/input/KeyEvent.h"

#include <cstdio>
#include <optional>
#include <string>

namespace tavren::test {

inline KeyEvent keyEvent(Key key, std::string text = {}, KeyModifier modifiers = KeyModifier::none)
{
    KeyEvent event;
    event.key = key;
    event.text = std::move(text);
    event.modifiers = modifiers;
    return event;
}

// Bytes as hexadecimal pairs, so that a failing comparison shows control characters.
inline std::string hex(const std::string& bytes)
{
    std::string out;
    char pair[4];
    for (unsigned char byte : bytes) {
        // The buffer holds a space, two digits and the closing null; the unsigned loop variable
        // keeps bytes from 0x80 up at two digits.
        std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : " %02X", byte);
        out += pair;
    }
    return out;
}

inline std::string hex(const std::optional<std::string>& bytes)
{
    return bytes ? hex(*bytes) : "(nothing)";
}

} // namespace tavren::test

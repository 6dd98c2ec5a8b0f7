#pragma once

#include <string>

namespace tavren {

// A character set that bytes of a message are read in, named by its ICU converter name.  The readers of
// both mail libraries choose one from a charset name; `CharsetConverter` turns bytes in it into UTF-8.
struct TextEncoding {
    std::string name;

    static TextEncoding utf8() { return { "UTF-8" }; }
    static TextEncoding latin1() { return { "ISO-8859-1" }; }
    static TextEncoding latin2() { return { "ISO-8859-2" }; }
    static TextEncoding ascii() { return { "US-ASCII" }; }
    static TextEncoding windows1250() { return { "windows-1250" }; }
    static TextEncoding windows1251() { return { "windows-1251" }; }
    static TextEncoding windows1252() { return { "windows-1252" }; }

    bool isUTF8() const { return name == "UTF-8"; }
    bool operator==(const TextEncoding&) const = default;
};

} // namespace tavren

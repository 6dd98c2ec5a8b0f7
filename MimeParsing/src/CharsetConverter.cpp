#include "MimeParsing/CharsetConverter.h"

#include "TavrenANSI/UTF8.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/uenum.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace tavren {
namespace {

std::atomic<bool> fastPaths { true };

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

// Opening a converter costs more than a short header value, so each thread keeps the ones it used.
// A name ICU does not know is remembered as a null handle.
UConverter* converterFor(const std::string& name, bool substituting)
{
    thread_local std::map<std::pair<std::string, bool>, ConverterHandle> open;
    auto key = std::make_pair(name, substituting);
    auto found = open.find(key);
    if (found == open.end()) {
        UErrorCode error = U_ZERO_ERROR;
        ConverterHandle converter(ucnv_open(name.c_str(), &error));
        if (U_FAILURE(error))
            converter.reset();
        if (converter && !substituting) {
            ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
            if (U_FAILURE(error))
                converter.reset();
        }
        found = open.emplace(key, std::move(converter)).first;
    }
    if (found->second)
        ucnv_reset(found->second.get());
    return found->second.get();
}

std::optional<std::string> convertWithICU(std::string_view bytes, const std::string& name, bool substituting)
{
    // ICU counts in int32; texts this long are no mail the readers take.
    if (bytes.size() > 512u * 1024 * 1024)
        return std::nullopt;
    UConverter* converter = converterFor(name, substituting);
    if (!converter)
        return std::nullopt;
    // No single byte of any set yields more than two UTF-16 units; stateful sets yield fewer.  Short texts
    // (header values, lines) reuse the thread's buffer; a long one gets its own, so that no thread keeps
    // the memory of the largest message it ever read.
    thread_local std::vector<UChar> shortUnits;
    std::vector<UChar> longUnits;
    std::vector<UChar>& units = bytes.size() <= 64 * 1024 ? shortUnits : longUnits;
    units.resize(bytes.size() * 2 + 2);
    UErrorCode error = U_ZERO_ERROR;
    int32_t unitCount = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
        bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    if (U_FAILURE(error))
        return std::nullopt;
    std::string text(static_cast<std::size_t>(unitCount) * 3, '\0');
    int32_t length = 0;
    error = U_ZERO_ERROR;
    u_strToUTF8(text.data(), static_cast<int32_t>(text.size()), &length, units.data(), unitCount, &error);
    if (U_FAILURE(error))
        return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool isASCII(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The sets in which every byte below 0x80 is the ASCII character.
bool isASCIICompatible(const std::string& name)
{
    return name == "UTF-8" || name == "ISO-8859-1" || name == "ISO-8859-2" || name == "US-ASCII"
        || name == "windows-1250" || name == "windows-1251" || name == "windows-1252";
}

// The length of the ill-formed sequence's maximal subpart at the start of `bytes`, which decoding put no
// character at: the lead byte and the continuations after it that some character could still begin
// with.  Whether a prefix can begin a character is asked of the codec by completing it with the smallest
// continuations.
std::size_t maximalSubpart(std::span<const std::uint8_t> bytes)
{
    const int count = utf8::continuations(bytes[0]);
    std::size_t length = 1;
    for (int i = 1; i <= count && static_cast<std::size_t>(i) < bytes.size(); ++i) {
        if (!utf8::isContinuation(bytes[static_cast<std::size_t>(i)]))
            break;
        std::array<std::uint8_t, 4> completed { 0x80, 0x80, 0x80, 0x80 };
        std::copy_n(bytes.begin(), i + 1, completed.begin());
        char32_t ignored = 0;
        if (utf8::decode(
                std::span<const std::uint8_t>(completed.data(), static_cast<std::size_t>(count) + 1), ignored)
            == 0)
            break;
        length = static_cast<std::size_t>(i) + 1;
    }
    return length;
}

// Equal in any letter case, an underscore counting as a hyphen (the registry writes "ISO_8859-1" where
// ICU lists "ISO-8859-1").
bool equalAsCharsetNames(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x == '_')
            x = '-';
        if (y == '_')
            y = '-';
        if (x != y)
            return false;
    }
    return true;
}

bool isRegisteredName(const std::string& name, const char* converter)
{
    UErrorCode error = U_ZERO_ERROR;
    UEnumeration* names = ucnv_openStandardNames(converter, "IANA", &error);
    if (U_FAILURE(error) || !names)
        return false;
    bool found = false;
    while (const char* alias = uenum_next(names, nullptr, &error)) {
        if (U_FAILURE(error))
            break;
        if (equalAsCharsetNames(alias, name)) {
            found = true;
            break;
        }
    }
    uenum_close(names);
    return found;
}

} // namespace

void CharsetConverter::setFastPathsEnabled(bool enabled)
{
    fastPaths.store(enabled, std::memory_order_relaxed);
}

bool CharsetConverter::fastPathsEnabled()
{
    return fastPaths.load(std::memory_order_relaxed);
}

bool CharsetConverter::isValidUTF8(std::string_view bytes)
{
    if (!fastPathsEnabled())
        return convertWithICU(bytes, "UTF-8", false).has_value();
    const std::span<const std::uint8_t> s = utf8::bytesOf(bytes);
    std::size_t at = 0;
    while (at < s.size()) {
        // Eight ASCII bytes at a time: most of a mail message is ASCII.
        while (at + 8 <= s.size()) {
            std::uint64_t word;
            std::memcpy(&word, s.data() + at, 8);
            if (word & 0x8080808080808080ULL)
                break;
            at += 8;
        }
        if (at >= s.size())
            break;
        char32_t ignored = 0;
        const std::size_t length = utf8::decode(s.subspan(at), ignored);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string CharsetConverter::decodeUTF8Replacing(std::string_view bytes)
{
    if (!fastPathsEnabled())
        return convertWithICU(bytes, "UTF-8", true).value_or(std::string());
    const std::span<const std::uint8_t> s = utf8::bytesOf(bytes);
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < s.size()) {
        char32_t ignored = 0;
        const std::size_t length = utf8::decode(s.subspan(at), ignored);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            at += maximalSubpart(s.subspan(at));
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    return text;
}

std::string CharsetConverter::decodeLatin1(std::string_view bytes)
{
    // One byte is one character, so pieces convert alone; they keep ICU's int32 sizes in range.
    constexpr std::size_t piece = 16 * 1024 * 1024;
    if (bytes.size() <= piece)
        return decode(bytes, TextEncoding::latin1()).value_or(std::string());
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        text += decode(bytes.substr(at, piece), TextEncoding::latin1()).value_or(std::string());
    return text;
}

std::optional<std::string> CharsetConverter::decode(std::string_view bytes, const TextEncoding& encoding)
{
    if (fastPathsEnabled()) {
        if (encoding.isUTF8())
            return isValidUTF8(bytes) ? std::optional<std::string>(bytes) : std::nullopt;
        if (isASCIICompatible(encoding.name) && isASCII(bytes))
            return std::string(bytes);
    }
    return convertWithICU(bytes, encoding.name, false);
}

std::optional<TextEncoding> CharsetConverter::ianaEncoding(std::string_view charsetName)
{
    if (charsetName.empty())
        return std::nullopt;
    std::string name(charsetName);
    if (name.find('\0') != std::string::npos)
        return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    const char* canonical = ucnv_getCanonicalName(name.c_str(), "IANA", &error);
    if (U_FAILURE(error) || !canonical || !*canonical)
        return std::nullopt;
    // ICU matches names loosely ("utf 8" finds UTF-8); the registry knows each name as written, in any
    // letter case.
    if (!isRegisteredName(name, canonical))
        return std::nullopt;
    // The table's sets keep the names the fast paths know.
    const char* standard = ucnv_getStandardName(name.c_str(), "IANA", &error);
    std::string iana = standard && U_SUCCESS(error) ? standard : "";
    if (iana == "UTF-8")
        return TextEncoding::utf8();
    if (iana == "ISO_8859-1:1987")
        return TextEncoding::latin1();
    if (iana == "ISO_8859-2:1987")
        return TextEncoding::latin2();
    if (iana == "ANSI_X3.4-1968")
        return TextEncoding::ascii();
    if (iana == "windows-1250" || iana == "windows-1251" || iana == "windows-1252")
        return TextEncoding { iana };
    return TextEncoding { canonical };
}

} // namespace tavren

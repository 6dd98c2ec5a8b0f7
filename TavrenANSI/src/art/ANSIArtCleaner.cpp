/*
 * Finds line feeds that have no carriage return before them, either to count them or to copy the
 * data with the missing returns put in. Bytes past the SAUCE content length are copied unchanged,
 * since a 0x0A there need not be a line break.
 */
#include "TavrenANSI/art/ANSIArtCleaner.h"

#include "TavrenANSI/art/SAUCE.h"

#include <algorithm>

namespace tavren {

namespace {

constexpr std::uint8_t cr = 0x0D;
constexpr std::uint8_t lf = 0x0A;

bool isBareLF(std::span<const std::uint8_t> content, std::size_t i)
{
    return content[i] == lf && (i == 0 || content[i - 1] != cr);
}

} // namespace

std::size_t ANSIArtCleaner::bareLFCount(std::span<const std::uint8_t> data)
{
    const auto content = SAUCE::strippedContent(data);
    std::size_t count = 0;
    for (std::size_t i = 0; i < content.size(); ++i)
        count += isBareLF(content, i) ? 1 : 0;
    return count;
}

std::vector<std::uint8_t> ANSIArtCleaner::normalizedLineEndings(std::span<const std::uint8_t> data)
{
    const auto extracted = SAUCE::extract(data);
    const std::size_t contentLength = extracted ? extracted->contentLength : data.size();
    const auto content = data.first(contentLength);
    const auto trailer = data.subspan(contentLength);

    std::vector<std::uint8_t> out;
    // The extra sixteenth is room for inserted returns; with more bare line feeds than that the
    // vector simply grows.
    out.reserve(data.size() + data.size() / 16);
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (isBareLF(content, i))
            out.push_back(cr);
        out.push_back(content[i]);
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

} // namespace tavren

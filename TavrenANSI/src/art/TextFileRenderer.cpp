/*
 * Draws text and art files on a screen. Each public way in strips the SAUCE data first and ends in
 * feed, where the parser turns bytes into actions that the screen then carries out. The code page
 * 437 variants convert the content to Unicode on the way. The file variants read the whole file
 * before anything is drawn, and throw a filesystem_error if that fails.
 */
#include "TavrenANSI/art/TextFileRenderer.h"

#include "TavrenANSI/art/CP437.h"
#include "TavrenANSI/art/SAUCE.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace tavren {

namespace {

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path)
{
    auto fail = [&](int error) {
        throw std::filesystem::filesystem_error(
            "cannot read the file", path, std::error_code(error, std::generic_category()));
    };
    // The pointer closes the file on each way out, also when fail throws, and does not call fclose
    // on null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        fail(errno);
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        data.insert(data.end(), chunk, chunk + got);
        // A short read means the end or an error, which fread does not tell apart; ferror does so
        // below.
        if (got < sizeof chunk)
            break;
    }
    // An errno of 0 would make an error code that means success, so EIO stands in.
    if (std::ferror(file.get()))
        fail(errno ? errno : EIO);
    return data;
}

} // namespace

void TextFileRenderer::feed(std::span<const std::uint8_t> content, ANSIScreen& screen)
{
    std::vector<ANSIAction> actions;
    parser.feed(content, actions);
    screen.processActions(actions);
}

void TextFileRenderer::render(std::span<const std::uint8_t> data, ANSIScreen& screen)
{
    feed(SAUCE::strippedContent(data), screen);
}

void TextFileRenderer::renderString(std::string_view text, ANSIScreen& screen)
{
    render(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), screen);
}

void TextFileRenderer::renderFile(const std::filesystem::path& path, ANSIScreen& screen)
{
    // The temporary vector lives until the call returns, so the span made from it stays valid
    // throughout.
    render(readWholeFile(path), screen);
}

void TextFileRenderer::renderCP437(std::span<const std::uint8_t> data, ANSIScreen& screen)
{
    // Stripped before the conversion, as the record is found by byte offsets that a conversion
    // would shift.
    const std::string text = CP437::toUnicode(SAUCE::strippedContent(data));
    feed(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), screen);
}

void TextFileRenderer::renderCP437File(const std::filesystem::path& path, ANSIScreen& screen)
{
    renderCP437(readWholeFile(path), screen);
}

} // namespace tavren

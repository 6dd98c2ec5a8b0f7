// An art file as a user opens it: its SAUCE record read, then the text rendered onto a screen, as
// CP437 or as UTF-8.
#include "FuzzSupport.h"

#include "TavrenANSI/art/SAUCE.h"
#include "TavrenANSI/art/TextFileRenderer.h"
#include "TavrenANSI/screen/ANSIScreen.h"

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::span<const uint8_t> file(data + 1, size - 1);
    if (auto extracted = SAUCE::extract(file)) {
        (void)extracted->record.width();
        (void)extracted->record.appended(SAUCE::strippedContent(file));
    }
    FUZZ_CHECK(SAUCE::strippedContent(file).size() <= file.size());
    ANSIScreen screen(80, 25, 100);
    TextFileRenderer renderer;
    if (data[0] & 1)
        renderer.renderCP437(file, screen);
    else
        renderer.render(file, screen);
    return 0;
}

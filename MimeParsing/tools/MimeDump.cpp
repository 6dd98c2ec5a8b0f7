// tavren-mime-dump FILE.eml: what the mail reader's MIME parser makes of one message.

#include "MimeParsing/MimeParser.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace tavren;

namespace {

// Loads one message file whole, parses it in a single call and prints the headers, both bodies,
// the inline pictures and the attachments in that order. Bodies are printed in full, while
// pictures and attachments show only their name or id, type and size.
void printText(const char* title, const std::optional<std::string>& text)
{
    // A missing body differs from an empty one, which prints "(0 bytes)" and a blank line.
    if (!text) {
        std::cout << "== " << title << ": none\n";
        return;
    }
    std::cout << "== " << title << " (" << text->size() << " bytes)\n" << *text << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: tavren-mime-dump FILE.eml\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // Without this check an unopened file would read as an empty string and be dumped as an empty
    // message.
    if (!in) {
        std::cerr << "Could not read " << argv[1] << ".\n";
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MimeParsedMessage message = MimeParser::parse(std::string_view(raw));

    std::cout << "== Headers (" << message.headers.size() << ")\n";
    for (const auto& [name, value] : message.headers)
        std::cout << name << ": " << value << "\n";
    printText("Plain text", message.plain);
    printText("HTML", message.html);
    std::cout << "== Inline pictures (" << message.inlineImages.size() << ")\n";
    for (const auto& image : message.inlineImages)
        std::cout << "cid:" << image.cid << "  " << image.mimeType << "  " << image.data.size() << " bytes\n";
    std::cout << "== Attachments (" << message.attachments.size() << ")\n";
    for (const auto& attachment : message.attachments) {
        std::cout << attachment.filename << "  " << attachment.mimeType << "  " << attachment.data.size()
                  << " bytes";
        if (attachment.contentId)
            std::cout << "  cid:" << *attachment.contentId;
        std::cout << "\n";
    }
    return 0;
}

/*
 * Runs GMime over a single message or a whole mbox archive and adds up the sizes of what it
 * decodes. parseMessage() counts the message's headers and then has GMime call decodeLeaf() for
 * its parts, passing one Work along as the running sum. splitArchive() takes a few headers and the
 * text body of each message instead. initialise() has to run before either.
 */
#include "GMimeDriver.h"

#include <gmime/gmime.h>

#include <cstring>
#include <fcntl.h>

namespace gmime_driver {
namespace {

struct Work {
    std::size_t bytes = 0;
};

void decodeHeaders(GMimeObject* object, Work& work)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    int count = g_mime_header_list_get_count(headers);
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        if (const char* value = g_mime_header_get_value(header))
            work.bytes += std::strlen(value);
    }
}

void decodeLeaf(GMimeObject* parent, GMimeObject* part, gpointer data)
{
    (void)parent;
    auto& work = *static_cast<Work*>(data);
    // GMime also hands over containers such as multiparts. They are not GMimeParts, so their
    // headers are left out of the sum.
    if (!GMIME_IS_PART(part))
        return;
    decodeHeaders(part, work);
    // A text part is a GMimePart too, so this test comes before the general path. The text comes
    // back converted to UTF-8 and has to be freed here.
    if (GMIME_IS_TEXT_PART(part)) {
        if (char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part))) {
            work.bytes += std::strlen(text);
            g_free(text);
        }
        return;
    }
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (!content)
        return;
    GMimeStream* out = g_mime_stream_mem_new();
    // Writing the wrapper out undoes the transfer encoding, so base64 "TWFu" adds 3 bytes, not 4.
    g_mime_data_wrapper_write_to_stream(content, out);
    work.bytes += static_cast<std::size_t>(g_mime_stream_length(out));
    g_object_unref(out);
}

} // namespace

void initialise()
{
    g_mime_init();
}

std::size_t parseMessage(std::string_view raw)
{
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    Work work;
    if (message) {
        decodeHeaders(GMIME_OBJECT(message), work);
        g_mime_message_foreach(message, decodeLeaf, &work);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return work.bytes;
}

std::size_t splitArchive(const std::filesystem::path& path, std::size_t& decodedBytes)
{
    GMimeStream* stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, nullptr);
    // When the file cannot be opened, decodedBytes keeps the value the caller gave it.
    if (!stream)
        return 0;
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    // Without this the parser would take the archive for one message instead of splitting it at
    // its "From " lines.
    g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
    std::size_t count = 0;
    Work work;
    while (!g_mime_parser_eos(parser)) {
        GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
        if (!message)
            break;
        ++count;
        // What the import takes of each message: its header fields and its text body.
        for (const char* name : { "Message-ID", "X-Gmail-Labels", "From", "To", "Date", "In-Reply-To" })
            if (const char* value = g_mime_object_get_header(GMIME_OBJECT(message), name))
                work.bytes += std::strlen(value);
        if (const char* subject = g_mime_message_get_subject(message))
            work.bytes += std::strlen(subject);
        GMimeObject* body = g_mime_message_get_body(message);
        if (body && GMIME_IS_TEXT_PART(body)) {
            if (char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(body))) {
                work.bytes += std::strlen(text);
                g_free(text);
            }
        }
        // Released within the loop, so that messages do not pile up in memory. body belongs to the
        // message and is not released separately.
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    decodedBytes = work.bytes;
    return count;
}

} // namespace gmime_driver

// The raw view's choice of text, and how the bytes are read.

#include "mail/EmailRawSource.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

// Pins the order of the choice: bytes whose id matches the message, then its headers with the
// body, then the loading notice if the pending id matches, and otherwise the unavailable notice.
TEST(EmailRawSource, TheFirstCaseThatAppliesWithBytesOnlyOfThisMessage)
{
    ClientEmailDetail email;
    email.id = 7;
    email.body = u"body"_s;
    // Copied after id and body are set, so the two messages differ in rawHeaders alone.
    ClientEmailDetail withHeaders = email;
    withHeaders.rawHeaders = u"From: a"_s;
    const QByteArray bytes = "Subject: x\r\n\r\nhi";
    using Kind = EmailRawSource::Kind;
    struct Case {
        const char* name;
        const ClientEmailDetail& email;
        std::optional<QByteArray> data;
        std::optional<qint64> dataId;
        bool loading;
        std::optional<qint64> pending;
        EmailRawSource expected;
    };
    // Each row sets the message id 7 against dataId and pending. With dataId 8 the bytes are
    // passed over, and withHeaders falls back to its headers, a blank line and the body: "From:
    // a\n\nbody". With pending 9 the load belongs to another message, so no loading notice
    // appears.
    const Case cases[] = {
        { "own bytes", email, bytes, 7, false, {}, { Kind::source, u"Subject: x\r\n\r\nhi"_s } },
        { "own bytes before headers", withHeaders, bytes, 7, false, {},
            { Kind::source, u"Subject: x\r\n\r\nhi"_s } },
        // Another message's bytes are not this one's source.
        { "another's bytes", email, bytes, 8, false, {},
            { Kind::unavailable, u"Raw source not available"_s } },
        { "another's bytes, headers", withHeaders, bytes, 8, false, {},
            { Kind::headers, u"From: a\n\nbody"_s } },
        { "headers while loading", withHeaders, {}, {}, true, 7, { Kind::headers, u"From: a\n\nbody"_s } },
        { "loading", email, {}, {}, true, 7, { Kind::loading, u"Loading source..."_s } },
        { "loading another", email, {}, {}, true, 9, { Kind::unavailable, u"Raw source not available"_s } },
        { "nothing", email, {}, {}, false, {}, { Kind::unavailable, u"Raw source not available"_s } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmailRawSource::choose(c.email, c.data, c.dataId, c.loading, c.pending), c.expected)
            << c.name;
}

TEST(EmailRawSource, BytesReadAsUTF8ElseLatin1)
{
    // The bytes c3 a9 form one valid UTF-8 sequence and so become a single character.
    EXPECT_EQ(EmailRawSource::decode("caf\xc3\xa9"), u"caf\u00e9"_s);
    EXPECT_EQ(EmailRawSource::decode("caf\xe9 \xc3"), u"caf\u00e9 \u00c3"_s);
    // The length is given because a plain C string would end at the zero byte, which has to
    // survive decoding.
    EXPECT_EQ(EmailRawSource::decode(QByteArray("a\0b", 3)), QString(u"a\0b"_s));
}

TEST(EmailRawSource, RawViewOnlyWithHeadersOrASource)
{
    ClientEmailDetail email;
    EXPECT_FALSE(EmailRawSource::hasRawView(email));
    email.rawHeaders = u""_s;
    EXPECT_TRUE(EmailRawSource::hasRawView(email));
    // Clears the headers again so that the last check rests on hasRawSource alone.
    email.rawHeaders.reset();
    email.hasRawSource = true;
    EXPECT_TRUE(EmailRawSource::hasRawView(email));
}

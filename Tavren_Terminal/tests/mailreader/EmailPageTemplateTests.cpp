// The page template around a message: the styles verbatim, the colour scheme, the desktop's colours.

#include "mail/EmailPageTemplate.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// The part of the head that both expected pages share. The color-scheme line is left out because
// it differs by mode: "light" when light is forced, "light dark" when the page follows the
// desktop.
const QString templateHead = u"<head>\n"
                             "<meta charset=\"utf-8\">\n"
                             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"_s;

// Rebuilds the expected style block character for character, since the tests compare whole pages:
// a changed space, rule order or CSS comment in the template has to be repeated here. The colours
// become the last declarations of the body rule, and darkRule adds the media block after the light
// rules it overrides.
QString templateStyle(const QString& colours, bool darkRule)
{
    return u"<style>\n"
           "/* Padding and background sit on the body only: on the html element they framed a dark message's "
           "own page in white. */\n"
           "html { margin: 0; padding: 0; }\n"
           "body {\n"
           "    font-family: -apple-system, system-ui, sans-serif;\n"
           "    font-size: 14px;\n"
           "    line-height: 1.5;\n"
           "    padding: 12px;\n"
           "    margin: 0;\n"
           "    "_s
        + colours
        + u"\n"
          "}\n"
          "img { max-width: 100%; height: auto; }\n"
          "a { color: #007AFF; }\n"
          "pre, code { font-size: 13px; overflow-x: auto; }\n"
          "blockquote { border-left: 3px solid #ccc; margin-left: 0; padding-left: 12px; color: #666; }\n"_s
        + (darkRule ? u"@media (prefers-color-scheme: dark) {\n"
                      "    a { color: #64D2FF; }\n"
                      "    blockquote { border-left-color: #555; }\n"
                      "}\n"_s
                    : QString())
        + u"</style>\n"_s;
}

} // namespace

TEST(EmailPageTemplate, ForcedLightIsBlackOnWhiteWithoutTheDarkRule)
{
    // The desktop passed in is dark with the label #eeeeee, yet neither shows in the result:
    // forcing light drops the style attribute on html and the media rule, and fixes black on
    // white.
    EXPECT_EQ(wrapHTML(u"<p>x</p>"_s, true, { u"#eeeeee"_s, true }),
        u"<!DOCTYPE html>\n<html>\n"_s + templateHead + u"<meta name=\"color-scheme\" content=\"light\">\n"_s
            + templateStyle(u"background-color: #ffffff; color: #000000;"_s, false)
            + u"</head>\n<body>\n<p>x</p>\n</body>\n</html>\n"_s);
}

TEST(EmailPageTemplate, FollowingTheDesktopTakesItsLabelColourAndDarkness)
{
    // The label colour travels as a custom property on the html element and the body reads it
    // through var(--label), so the style block itself does not vary with the desktop's colour.
    const QString light = wrapHTML(u"B"_s, false, { u"#202020"_s, false });
    EXPECT_EQ(light,
        u"<!DOCTYPE html>\n<html style=\"--label: #202020;\">\n"_s + templateHead
            + u"<meta name=\"color-scheme\" content=\"light dark\">\n"_s
            + templateStyle(u"background-color: transparent; color: var(--label);"_s, true)
            + u"</head>\n<body>\nB\n</body>\n</html>\n"_s);

    // A dark desktop the engine does not report still gets the dark rule's colours, after the template.
    const QString dark = wrapHTML(u"B"_s, false, { u"#f0f0f0"_s, true });
    // Position decides here: between rules of equal specificity the later one wins, so this second
    // block has to follow the template's own to replace its #007AFF links. The match up to </head>
    // proves that nothing comes after it.
    EXPECT_TRUE(dark.contains(u"<style>\na { color: #64D2FF; }\nblockquote { border-left-color: #555; }\n"
                              "</style>\n</head>"_s));
    EXPECT_TRUE(dark.contains(u"--label: #f0f0f0;"_s));

    // Whatever the palette names, only a plain colour reaches the attribute.
    EXPECT_TRUE(wrapHTML(u"B"_s, false, { u"red;\"><script>"_s, false }).contains(u"--label: #000000;"_s));
}

TEST(EmailPageTemplate, TheMessageIsPutInUnchanged)
{
    // A whole document with its own html and body tags, an entity and a trailing space: parsing,
    // escaping or trimming on the way in would break the match below.
    const QString html = u"<html><body style=\"background:#000\">&amp; </body></html>"_s;
    EXPECT_TRUE(wrapHTML(html, true).contains(u"<body>\n"_s + html + u"\n</body>"_s));
}

TEST(EmailPageTemplate, AnAwaitedSheetEndsTheHeadBeforeTheMessage)
{
    // A plaintext tag turns all markup after it into text, so a link element written behind the
    // message would never be read as one. In the head it comes before anything the message can do.
    const QString page = wrapHTML(u"<plaintext>"_s, true, {}, u"tavren-mail://page/s.css"_s);
    EXPECT_TRUE(
        page.contains(u"</style>\n<link rel=\"stylesheet\" href=\"tavren-mail://page/s.css\">\n</head>\n"
                      "<body>\n<plaintext>"_s));
    // Without the fourth argument there is no link element at all, so the page waits for no sheet.
    EXPECT_FALSE(wrapHTML(u"B"_s, true).contains(u"<link"_s));
}

TEST(EmailPageTemplate, ZoomAndPageKeys)
{
    // The expected factor is the font size divided by 14: 21 / 14 = 1.5 and 7 / 14 = 0.5.
    EXPECT_DOUBLE_EQ(mailZoomFactor(14), 1.0);
    EXPECT_DOUBLE_EQ(mailZoomFactor(21), 1.5);
    EXPECT_DOUBLE_EQ(mailZoomFactor(7), 0.5);

    // The key joins the id and the flag with a hyphen, so a change of either gives another key; a
    // negative id keeps its sign, as in "-3-false".
    EXPECT_EQ(readerPageKey(42, true), u"42-true"_s);
    EXPECT_EQ(readerPageKey(-3, false), u"-3-false"_s);
    // Only the two ends of a thread key are fixed. The middle may take any form as long as equal
    // lists give equal keys and a shorter list gives a different one.
    const QString key = threadPageKey({ 1, 2, 3 }, true);
    EXPECT_TRUE(key.startsWith(u"thread-"_s));
    EXPECT_TRUE(key.endsWith(u"-true"_s));
    EXPECT_EQ(key, threadPageKey({ 1, 2, 3 }, true));
    EXPECT_NE(key, threadPageKey({ 1, 2 }, true));
    EXPECT_NE(key, threadPageKey({ 1, 2, 3 }, false));
}

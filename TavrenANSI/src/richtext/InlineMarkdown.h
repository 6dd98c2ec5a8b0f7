#pragma once

#include "TavrenANSI/richtext/ChatRichText.h"

#include <cstddef>
#include <string_view>

namespace tavren {

// Inline Markdown only, white space and line breaks kept as written: backslash escapes, code spans,
// emphasis and strong emphasis with "*" and "_", strike-through with "~~", links "[text](target)" and
// autolinks "<scheme:…>".  What does not close is shown as written; parsing never fails.  `work` grows by
// the bytes and delimiters looked at, in proportion to the body's size whatever its shape.
class InlineMarkdown {
public:
    InlineMarkdown() = delete;
    static RichText parse(std::string_view body, std::size_t& work);
};

} // namespace tavren

#include "forums/ForumShownBody.h"

namespace tavren {

ForumShownBody ForumShownBody::of(const QString& body)
{
    if (body.size() <= limit)
        return { body, false };
    qsizetype cut = limit;
    if (body.at(cut - 1).isHighSurrogate())
        --cut;
    // An escape sequence cut in half would lose only itself; the renderer drops an unfinished one.
    return { body.first(cut), true };
}

} // namespace tavren

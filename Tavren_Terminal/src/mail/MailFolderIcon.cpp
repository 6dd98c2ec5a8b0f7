/*
 * Maps a folder name to a symbol name through a small fixed table, with a general symbol as the
 * fallback.
 */
#include "mail/MailFolderIcon.h"

#include <utility>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString mailFolderIcon(const QString& folder)
{
    static const std::pair<QString, QString> icons[] = {
        { u"inbox"_s, u"tray"_s },
        { u"sent"_s, u"paperplane"_s },
        { u"drafts"_s, u"doc.text"_s },
        { u"spam"_s, u"xmark.bin"_s },
        { u"trash"_s, u"trash"_s },
        { u"starred"_s, u"star"_s },
        { u"imported"_s, u"square.and.arrow.down"_s },
    };
    // The table's names are lower case, so folding the argument is enough: "Inbox" becomes "inbox"
    // and gives "tray".
    const QString lower = folder.toLower();
    for (const auto& [name, icon] : icons)
        if (name == lower)
            return icon;
    return u"folder"_s;
}

} // namespace tavren

#pragma once

// The message list over a room of numbered lines, with a day between the first two and the others.
#include "ChatSessionFixture.h"

#include "chat/ui/ChatMessageListView.h"

#include <memory>

namespace tavren::test {

using namespace Qt::Literals::StringLiterals;

class ChatListKeyboardTest : public ChatSessionTest {
protected:
    // `count` numbered lines of bob's, the first two a day before the others; the last one read is
    // `lastRead`.
    void enterRoomWith(int count, qint64 lastRead = 1002)
    {
        enterPacketMode();
        const QDateTime now = clock.now().toUTC();
        event({ { "type", "channel" }, { "name", "lobby" }, { "lastRead", lastRead } });
        for (int i = 1; i <= count; ++i) {
            const QDateTime when = i <= 2 ? now.addDays(-1) : now.addSecs(-3600 + i);
            event({ { "type", "message" }, { "user", "bob" }, { "body", u"line %1"_s.arg(i) },
                { "messageId", 1000 + i }, { "timestamp", when.toString(Qt::ISODate) } });
        }
        advance(1s);
    }

    std::unique_ptr<ChatMessageListView> shownList()
    {
        auto view = std::make_unique<ChatMessageListView>(*session);
        view->resize(500, 400);
        view->show();
        advance(ChatMessageListView::firstScrollDelay);
        return view;
    }

    QString currentBody(const ChatMessageListView& view) const
    {
        const auto id = view.currentMessage();
        if (!id)
            return u"(none)"_s;
        const ChatMessageList& messages = session->chatMessages();
        for (qsizetype i = 0; i < messages.size(); ++i) {
            if (messages.at(i).id == *id)
                return messages.at(i).body;
        }
        return u"(gone)"_s;
    }

    static constexpr const char* pagingRow = "(paging row)";

    // The current message's body, or the paging row.
    QString currentPlace(const ChatMessageListView& view) const
    {
        return view.pagingRowIsCurrent() ? QString::fromUtf8(pagingRow) : currentBody(view);
    }

    static bool wholeOnScreen(ChatMessageListView& view)
    {
        const auto parts = view.lineParts(view.currentRow());
        return parts && view.viewport()->rect().contains(parts->row);
    }

    static int lineNumber(const QString& body) { return body.mid(5).toInt(); }
};

} // namespace tavren::test

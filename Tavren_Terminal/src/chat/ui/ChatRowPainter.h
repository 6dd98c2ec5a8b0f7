#pragma once

#include "chat/ChatModel.h"
#include "chat/ChatRowContent.h"
#include "chat/ChatRowText.h"

#include <QFont>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QUuid>

class QPainter;
class QTextDocument;

namespace tavren {

class ChatMessageListView;
struct ChatBodyDocument;

// Where the parts of a laid-out line are, in the coordinates it was laid out at, for the mouse.
struct ChatRowHits {
    struct Chip {
        QRect rect;
        QString name;
    };
    struct Text {
        QRect rect; // the block's text, in line coordinates
        QTextDocument* document = nullptr;
        int block = 0;
    };
    QUuid messageId; // null for the paging row and the bottom marker
    bool pagingRow = false;
    QRect row; // the message's own part, below its separators; the paging row's button
    QRect avatar;
    bool avatarIsMine = false;
    QList<Chip> chips;
    QList<Text> texts;
    QRect attachment;
    QList<QRect> previews;
};

// Lays out one line of the message list and, given a painter, draws it: measuring and drawing share one
// pass, so a height never disagrees with what is painted.
class ChatRowPainter {
public:
    explicit ChatRowPainter(ChatMessageListView& view);

    // The height of line `row` at `width`; draws it at `origin` when a painter is given, and notes where
    // its parts are when `hits` is given.
    int layOut(int row, int width, QPainter* painter, QPoint origin, ChatRowHits* hits) const;
    // A message row's content as the session and the window describe it now.
    ChatRowContent content(const ClientChatMessage& message) const;

private:
    int pagingRow(int width, QPainter* painter, QPoint origin, ChatRowHits* hits) const;
    int separator(QPainter* painter, int left, int y, int width, const QString& label, bool showsNew) const;
    int divider(QPainter* painter, int left, int y, int width) const;
    QFont badgeFont() const;
    int newBadgeWidth() const;
    void newBadge(QPainter* painter, int left, int mid) const;

    int classicRow(QPainter* painter, int left, int y, int width, const ClientChatMessage& message,
        const ChatRowContent& content, ChatRowHits* hits) const;
    int bubbleRow(QPainter* painter, int left, int y, int width, const ClientChatMessage& message,
        const ChatRowContent& content, bool grouped, ChatRowHits* hits) const;
    int systemLine(QPainter* painter, int left, int y, int width, const ClientChatMessage& message,
        const ChatRowContent& content) const;
    // Body, link previews and reactions, from `top`; the bottom.
    int messageParts(QPainter* painter, int left, int top, int width, const ClientChatMessage& message,
        const ChatRowContent& content, const QFont& bodyFont, ChatRowHits* hits) const;
    int body(QPainter* painter, int left, int top, int width, const ChatBodyDocument& body,
        const ClientChatMessage& message, ChatRowHits* hits) const;
    int reactions(QPainter* painter, int left, int top, int width, const ClientChatMessage& message,
        ChatRowHits* hits) const;
    int header(QPainter* painter, int x, int baseline, const QList<ChatRowPiece>& pieces, const QFont& name,
        const QFont& small, int spacing) const;
    void botBadge(QPainter* painter, int x, int baseline, const QFont& font) const;
    QPixmap botMark(int side, qreal ratio) const;

    QFont rowFont() const;
    QFont sized(double points) const;
    QColor colour(ChatRowColour colour) const;
    QString timeText(const QDateTime& when) const;

    ChatMessageListView& view_;
    ChatRowSizes sizes_;
    QPalette palette_;
    QFont rowFont_; // the layout's family, made once per painter
    mutable bool timeTextsChecked_ = false; // whether the view's times were checked against today
};

} // namespace tavren

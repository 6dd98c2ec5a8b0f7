#pragma once

#include "chat/ChatModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavren {

// The decisions of the chat composer, apart from its widgets: what Return sends, which names an
// @-mention offers, what taking one does, and the composer's sizes for the chat text size S.
struct ChatComposerRules {
    static constexpr int mostSuggestions = 5;
    static constexpr int buttonWidth = 36;

    // Spaces and tabs off both ends; line breaks stay (a trailing Shift+Return is part of the message).
    static QString trimmed(const QString& text);
    static bool canSend(const QString& input, bool isChatConnected);

    // What Return does with the input.
    struct Submission {
        bool clearsInput = false; // the input and any edit end
        std::optional<QString> message; // sent with ChatSession::sendMessage
    };
    // Nothing happens without a connection: the text (and an edit under way) stay for later.
    static Submission submit(
        const QString& input, const std::optional<ClientChatMessage>& editing, bool isChatConnected);

    // The names offered for the @-mention at the end of the input, in the people's order.
    static QStringList mentionSuggestions(
        const QString& input, const QList<ChatUserPresence>& people, const QString& username);
    // The input with the last "@" and what follows replaced by "@name "; unchanged without an "@".
    static QString insertMention(const QString& input, const QString& name);

    static int editorHeight(double wantedHeight, double fontSize); // max(wanted, S + 21)
    static double symbolSize(double fontSize) { return fontSize + 6; }
    static double textSize(double fontSize) { return fontSize + 1; }
    static double bannerTextSize(double fontSize); // max(S - 2, 9)

    static inline const QString editingTitle = QStringLiteral("Editing message");
    static inline const QString editingHint = QStringLiteral("\u00B7 Escape to cancel, Return to save");
    static inline const QString cancelEditingHelp = QStringLiteral("Cancel editing");
};

} // namespace tavren

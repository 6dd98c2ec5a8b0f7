#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

class Defaults;
struct Favorite;

// One board the share program can post to: a reduced copy of a Tavren favourite reached over Telnet,
// published in the suite both programs share, since the share program cannot read the favourites.  No
// password: the share program finds it in the keyring by host, port, TLS flag and user name.
struct ShareBoard {
    static constexpr const char* listKey = "share.boards";

    QUuid id;
    QString name;
    QString host;
    qint64 port = 0;
    bool usesTLS = false;
    QString username; // never empty in a published list

    friend bool operator==(const ShareBoard&, const ShareBoard&) = default;

    // All six keys, always; keys in a fixed order so that an unchanged list gives unchanged bytes.
    QJsonObject toJson() const;
    // All six keys are required.
    static std::optional<ShareBoard> fromJson(const QJsonObject& object);

    // The boards of the favourites that can be shared, in list order: Tavren boards on Telnet or Telnet over
    // TLS with a user name.
    static QList<ShareBoard> boardsOf(const QList<Favorite>& favorites);
    static QByteArray encode(const QList<ShareBoard>& boards);
    // What a reader sees: a missing or undecodable value is the empty list.
    static QList<ShareBoard> decode(const QByteArray& bytes);

    // Writes the list of the favourites under "share.boards", only when its bytes differ from the stored
    // ones; the empty list is written as an empty array.
    static void publish(const QList<Favorite>& favorites);
    static void publish(const QList<Favorite>& favorites, Defaults& suite);

    // What the share program reads: the published list, empty when it is absent or any entry does not
    // decode.
    static QList<ShareBoard> loadAll();
    static QList<ShareBoard> loadAll(Defaults& suite);

    // The saved password of this board's user: the keyring item of service "tavren-bbs://" + lower-cased
    // host + ":" + port (+ "?tls=1") and account `username`.  None when there is no such item, or it holds
    // an empty or undecodable secret.
    std::optional<QString> savedPassword() const;

    // The settings suite shared with the share program ("group.com.tavren.terminal"), opened once per process
    // at first use; the standard user settings when the suite cannot be opened.
    static Defaults& sharedDefaults();
};

} // namespace tavren

#pragma once

#include "mail/ClientEmail.h"

#include <QList>
#include <QMimeData>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>

namespace tavren {

class MailSession;

// The messages of a drag out of the mail list.  X drag and drop has no file promises, so every form is
// made when the receiver asks for it: the ids for this process's folder rows, the message's bytes (the
// board's raw source when it has come, else the header block that stands in), and a list of .eml files
// written into a private folder when asked for.
class MailDragData final : public QMimeData {
    Q_OBJECT

public:
    static constexpr const char* idType = "application/x-tavren-message-id";
    static constexpr const char* messageType = "message/rfc822";
    static constexpr const char* dataType = "application/octet-stream";
    static constexpr const char* uriListType = "text/uri-list";

    // Asks the session for each message's raw source at once.
    MailDragData(MailSession* session, QList<ClientEmail> emails);

    const QList<ClientEmail>& emails() const { return emails_; }
    // The bytes a receiver gets for one message: the raw source, else the header block.
    QByteArray messageBytes(const ClientEmail& email) const;
    // The .eml files of the drag, written afresh on each request (a raw source may have come since);
    // a message whose file could not be written is left out.
    QList<QUrl> files() const;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QList<ClientEmail> emails_;
    // Shared with the raw-source completions, which may come after the drag ended.
    std::shared_ptr<std::map<qint64, QByteArray>> raw_ = std::make_shared<std::map<qint64, QByteArray>>();
};

} // namespace tavren

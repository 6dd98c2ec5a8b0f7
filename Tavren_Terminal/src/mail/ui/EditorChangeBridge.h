#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace tavren {

// The object the editor page posts its changes to, under the handler name the page calls
// ("editorChange").  Only a string-keyed object counts; its "html" and "text" read as empty when they are
// not strings.
class EditorChangeBridge final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void postMessage(const QVariant& body);

signals:
    void changed(const QString& html, const QString& text);
};

} // namespace tavren

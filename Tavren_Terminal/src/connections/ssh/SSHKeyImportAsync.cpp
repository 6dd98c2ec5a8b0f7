#include "connections/ssh/SSHKeyImport.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace tavren::SSHKeyImport {

void importKeyAsync(const QString& text, const QString& passphrase, QObject* context,
    std::function<void(ImportResult result)> done)
{
    QPointer<QObject> receiver(context);
    QThreadPool::globalInstance()->start([text, passphrase, receiver, done = std::move(done)]() mutable {
        ImportResult result = importKey(text, passphrase);
        if (!receiver)
            return;
        // A context destroyed after this check still drops the call: Qt discards what was posted to it.
        QMetaObject::invokeMethod(
            receiver.data(),
            [result = std::move(result), done = std::move(done)]() mutable { done(std::move(result)); },
            Qt::QueuedConnection);
    });
}

} // namespace tavren::SSHKeyImport

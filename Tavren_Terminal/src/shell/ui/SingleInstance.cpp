#include "shell/ui/SingleInstance.h"

#include "TavrenANSI/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace tavren {

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance()
{
    if (!registered_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

bool SingleInstance::handOverToRunningInstance(const QStringList& arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object is there before the name, so a launch that finds the name can always call it.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (bus.registerService(serviceName)) {
        registered_ = true;
        return false;
    }
    bus.unregisterObject(objectPath);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "Open");
    call << arguments;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // The running instance does not answer: start rather than leave the user with nothing.
    Log::debug([&] { return "[SingleInstance] hand-over failed: " + reply.errorMessage().toStdString(); });
    return false;
}

void SingleInstance::Open(const QStringList& arguments)
{
    emit handedOver(arguments);
}

} // namespace tavren

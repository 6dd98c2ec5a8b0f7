#pragma once

#include <QObject>
#include <QStringList>

namespace tavren {

// One running application per user session.  The first launch takes a name on the session D-Bus; a later
// launch hands its arguments to the running one there and leaves.  Without a session bus every launch runs
// on its own.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tavren.TavrenTerminal")

public:
    static constexpr const char* serviceName = "com.tavren.TavrenTerminal";
    static constexpr const char* objectPath = "/com/tavren/TavrenTerminal";
    static constexpr const char* interfaceName = "com.tavren.TavrenTerminal";

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when a running instance took the arguments (this launch should then exit).  Otherwise this one is
    // the running instance from now on, or runs alone when the bus cannot be used.
    bool handOverToRunningInstance(const QStringList& arguments);
    bool isRegistered() const { return registered_; }

public slots:
    // Called over D-Bus by a later launch; the name is the wire name of the method.
    Q_SCRIPTABLE void Open(const QStringList& arguments);

signals:
    void handedOver(const QStringList& arguments);

private:
    bool registered_ = false;
};

} // namespace tavren

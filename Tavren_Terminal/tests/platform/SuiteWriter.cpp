// platform_suite_writer FILE NAME COUNT
//
// A second program writing the shared suite: appends "NAME-0" … "NAME-<COUNT-1>" one at a time to the list
// under "entries" (a read-modify-write of one key, as pins are stored), and sets "NAME/<i>" for each.
// Exits 0 when every write reached the file.
#include "platform/SharedSuite.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 2;
    tavren::SharedSuite suite(arguments.at(1));
    const QString name = arguments.at(2);
    const int count = arguments.at(3).toInt();
    bool ok = true;
    for (int index = 0; index < count; ++index) {
        const QString entry = name + u'-' + QString::number(index);
        ok = suite.modify(QStringLiteral("entries"), [&](const QVariant& stored) {
            return std::optional<QVariant>(stored.toStringList() << entry);
        }) && ok;
        suite.setValue(name + u'/' + QString::number(index), index);
    }
    return ok ? 0 : 1;
}

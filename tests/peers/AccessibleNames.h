#pragma once

#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

namespace tavren::test {

// Each control that takes the keyboard but that a screen reader would announce by its role alone: a
// focusable, shown object of `window`'s accessibility tree without a name.  An entry reads "role class
// objectName (description)", enough to find the widget.
inline QStringList unnamedFocusableControls(QWidget* window)
{
    QStringList unnamed;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || !node->isValid() || depth > 64)
            return;
        const QAccessible::State state = node->state();
        if (state.invisible || state.offscreen)
            return;
        if (state.focusable && node->text(QAccessible::Name).trimmed().isEmpty()) {
            QObject* object = node->object();
            unnamed.append(
                QStringLiteral("%1 %2 %3 (%4)")
                    .arg(QString::fromLatin1(qAccessibleRoleString(node->role())),
                        object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                        object ? object->objectName() : QString(), node->text(QAccessible::Description)));
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return unnamed;
}

// The same as one line each, for a test's message.
inline std::string unnamedFocusableReport(QWidget* window)
{
    return unnamedFocusableControls(window).join(u'\n').toStdString();
}

} // namespace tavren::test

/*
 * Turns a posted map into one changed signal holding its html and text; a body of another type
 * stops at the type check, before any signal.
 */
#include "mail/ui/EditorChangeBridge.h"

#include <QVariantMap>

namespace tavren {

void EditorChangeBridge::postMessage(const QVariant& body)
{
    if (body.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = body.toMap();
    const auto textOf = [&](const char* key) {
        const QVariant value = map.value(QLatin1String(key));
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    emit changed(textOf("html"), textOf("text"));
}

} // namespace tavren

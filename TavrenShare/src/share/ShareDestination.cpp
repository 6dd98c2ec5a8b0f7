#include "share/ShareDestination.h"

namespace tavren {

bool ShareDestination::sameName(const QString& a, const QString& b)
{
    // A board and the suite may hold the same name in different normal forms ("é" as one code point or
    // two); NFC makes them compare equal.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace tavren

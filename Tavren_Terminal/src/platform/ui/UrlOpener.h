#pragma once

#include <QUrl>

namespace tavren {

// Hands an address to the desktop (the default browser or mail program).  Only http, https and mailto go
// out: a file:, a custom scheme or anything without a host would start whatever program claims it.
namespace UrlOpener {

bool isOpenable(const QUrl& url);
// False when the address is refused or the desktop could not open it.
bool open(const QUrl& url);

} // namespace UrlOpener
} // namespace tavren

/*
 * Decides from the trust store's record of a board whether its certificate notice applies; a host
 * with no record gives false.
 */
#include "favorites/CertificateNotice.h"

#include "connections/CertificateTrust.h"
#include "favorites/FormInput.h"

namespace tavren {
namespace CertificateNotice {

bool applies(CertificateTrust& trust, const QString& host)
{
    // Trimmed here, so callers may pass the host as typed.
    const std::optional<CertificateTrust::Board> board = trust.board(FormInput::trimmed(host));
    if (!board || board->publiclyTrusted)
        return false;
    return !board->pins.isEmpty() || board->requireTrusted;
}

} // namespace CertificateNotice
} // namespace tavren

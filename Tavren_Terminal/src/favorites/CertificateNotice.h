#pragma once

#include <QString>

namespace tavren {

class CertificateTrust;

// When the editor shows the self-signed-certificate notice, and writes its toggle back: for a board the pin
// store holds as pinned or as requiring a trusted certificate, and not as publicly trusted.
namespace CertificateNotice {

bool applies(CertificateTrust& trust, const QString& host);

inline constexpr const char* heading = "This board uses a self-signed certificate";
inline constexpr const char* explanation
    = "No certificate authority vouches for it. Tavren Terminal trusts the certificate the board showed "
      "first and "
      "refuses a different one later, which guards against a change but can't prove the first one.";
inline constexpr const char* toggleTitle = "Require a trusted certificate";
inline constexpr const char* advice
    = "Turn this on once the sysop installs a certificate from an authority such as Let's Encrypt. Until "
      "then, "
      "file transfers, pictures and mail attachments from this board won't load.";

} // namespace CertificateNotice

} // namespace tavren

#pragma once

#include <QString>

#include <optional>

namespace tavren {

// Trust on first use for one SSH attempt: an unknown host's key is stored, a known host must present
// exactly the stored key.  Runs on the attempt's worker thread against the key store.
class HostKeyCheckDelegate {
public:
    HostKeyCheckDelegate(QString host, int port)
        : host(std::move(host))
        , port(port)
    {
    }

    // The presented key in OpenSSH text ("<algorithm> <base64>"); false refuses it.
    bool validate(const QString& presentedKey);

    QString host;
    int port;
    std::optional<QString> firstTrusted;
    std::optional<QString> changedKey;
};

} // namespace tavren

// A key file the user picks: read as text, with or without a passphrase.  Never a crash; an accepted
// key has a public line.
#include "FuzzSupport.h"

#include "connections/ssh/SSHKeyImport.h"

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // A passphrase costs a key derivation; only one input in four asks for it.
    const QString passphrase = (data[0] & 3) == 0 ? QStringLiteral("fuzz") : QString();
    // Under the sanitizers a bcrypt round costs about 0.1 s, so the accepted 10,000 would keep one input
    // busy for many minutes; a lower limit reaches the same refusal and the same derivation code.
    constexpr std::uint32_t fuzzRoundLimit = 32;
    SSHKeyImport::ImportResult result = SSHKeyImport::importKey(text, passphrase, fuzzRoundLimit);
    if (result.ok())
        FUZZ_CHECK(!result.value().key.publicKeyText().isEmpty());
    else
        FUZZ_CHECK(!result.error().errorDescription().isEmpty());
    (void)SSHKeyImport::needsPassphrase(text);
    return 0;
}

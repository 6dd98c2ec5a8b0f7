#pragma once

#include "TavrenANSI/Log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace tavren::test {

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(static_cast<std::uint8_t>(value)));
    return out;
}

// Readable form of a byte string for failure messages: printable ASCII as is, the rest as <hh>.
inline std::string show(const QByteArray& data)
{
    std::string out;
    for (char c : data) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02x>", byte);
            out += hex;
        }
    }
    return out;
}

// Turns the debug log on into a private file for the test's lifetime.
class LogCapture {
public:
    LogCapture()
    {
        Log::resetForTesting();
        Log::setLogFilePath(dir_.filePath("client.log").toStdString());
        Log::setDebugLogging(true);
    }
    ~LogCapture()
    {
        Log::setDebugLogging(false);
        Log::resetForTesting();
    }
    QByteArray text() const
    {
        QFile file(dir_.filePath("client.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

} // namespace tavren::test

// A board's status reply: the JSON after the marker, read into the record a favourite shows.  Never a
// crash; the record keeps to its stored form (it reads back as written) and never says "offline".
#include "FuzzSupport.h"

#include "status/StatusReply.h"

#include <QJsonDocument>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const boardstatus::Status status
        = boardstatus::statusFromReply(document.object(), QStringLiteral("Board"));
    FUZZ_CHECK(!status.offline);
    const std::optional<boardstatus::Status> stored = boardstatus::Status::fromJson(status.toJson());
    FUZZ_CHECK(stored && *stored == status);
    (void)status.yourMoveCount();
    return 0;
}

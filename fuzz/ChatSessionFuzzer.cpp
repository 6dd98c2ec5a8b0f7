// A chat session fed whatever a board sends, as frames, stream bytes, losses and time: it never crashes,
// and its message list and shown bodies stay within their bounds after every step.
#include "BoardSessionScript.h"
#include "FuzzSupport.h"

#include "chat/ChatSession.h"
#include "platform/Defaults.h"

#include <QTemporaryDir>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    static QTemporaryDir dir;
    static Defaults defaults(dir.filePath("settings.conf"));
    ManualScheduler clock;
    auto owned = std::make_unique<test::ScriptedTransport>();
    test::ScriptedTransport& transport = *owned;
    ChatSession::Services services;
    services.transport = std::move(owned);
    services.scheduler = &clock;
    services.defaults = &defaults;
    ChatSession session(fuzz::fuzzBoard(), "alice", "secret", std::move(services));
    session.connect();
    transport.comeUp();
    transport.deliver(QByteArray("TVP\x01", 4));

    fuzz::BoardScript script { transport, clock, [&] {
                                  const ChatMessageList& list = session.chatMessages();
                                  FUZZ_CHECK(list.size() <= ChatSession::messageLimit);
                                  if (!list.isEmpty()) {
                                      FUZZ_CHECK(
                                          list.last().body.size() <= shownBodyLimit + shortenedMark.size());
                                      FUZZ_CHECK(list.last().linkPreviews.size() <= maxPreviewsPerMessage);
                                  }
                              } };
    script.run(data, size);
    session.disconnect();
    clock.advance(std::chrono::minutes(1));
    return 0;
}

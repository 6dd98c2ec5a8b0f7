// tavren-share-gallery STATE [FILE…]: the share sheet in one state, over stand-in boards, for a person to
// look at (shared/tools/screenshot).  STATE: noboards, loading, lists, search, error, alert, strip.
#include "ShareFrontFakes.h"

#include "shareui/ShareProgram.h"
#include "shareui/ShareView.h"

#include "chat/ui/ChatAttachment.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

using namespace tavren;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString state = arguments.value(1, QStringLiteral("lists"));
    test::FakeShareServices fakes;
    // For "noboards" nothing is published, and the sheet shows its empty state. Two boards bring
    // up the board picker; "strip" has one and goes without it.
    if (state != QLatin1String("noboards")) {
        QList<ShareBoard> boards { test::shareBoard("Night Owl BBS", 1) };
        if (state != QLatin1String("strip"))
            boards.append(test::shareBoard("Dune", 2));
        fakes.publish(boards);
        // Only the first board gets a password, as it is the one selected at start.
        fakes.savePassword("Night Owl BBS");
    }
    QList<SharedItem> items;
    // Files start at index 2, after the state, so the state must be given whenever there are
    // files.
    for (qsizetype i = 2; i < arguments.size(); ++i)
        items.append(SharedItem::fromArgument(arguments.at(i)));
    if (state == QLatin1String("lists") || state == QLatin1String("search"))
        items.append(SharedItem::fromText("Look at this: https://example.org/"));

    ShareProgram program(items, fakes.services(ChatAttachment::temporaryDirectory()));
    program.onFinished = [](int code) { QApplication::exit(code); };
    program.start();
    const QJsonObject lists = test::jsonObject(R"({"ok":true,
        "rooms":[{"room":"lobby","topic":"Say hello to everyone who walks in"},{"room":"games","topic":""},
                 {"room":"retro computing","topic":"8-bit machines, BBS history and ANSI art"}],
        "dms":["sysop","carol"],
        "people":["sysop","carol","dave","alice2","mallory"]})");
    // "loading" is left out here, so its request stays unanswered and the progress remains on
    // screen.
    if (state == QLatin1String("lists") || state == QLatin1String("search") || state == QLatin1String("strip")
        || state == QLatin1String("alert")) {
        fakes.answer(lists);
        // The topic repeats the one in the answer word for word, because a row is marked as chosen
        // only if its topic is equal too.
        program.model().setDestination(ShareDestination {
            ShareDestination::Kind::room, "lobby", QStringLiteral("Say hello to everyone who walks in") });
    }
    if (state == QLatin1String("search"))
        program.view().searchField()->setText("a");
    if (state == QLatin1String("error"))
        fakes.fail(ShareFailure::of(ShareFailure::Kind::unreachable));
    if (state == QLatin1String("alert")) {
        program.model().setText("hello");
        program.model().post();
        // The refusal comes 300 ms later, once the event loop runs. The lambda refers to locals of
        // main, which live until exec() returns, and it does nothing if no request is waiting.
        QTimer::singleShot(300, [&] {
            if (!fakes.exchanges.isEmpty())
                fakes.fail(ShareFailure::of(ShareFailure::Kind::refused, "room is read-only"));
        });
    }
    return QApplication::exec();
}

// The reader of one message offscreen: its header, the page it shows, the raw view on demand and the
// settings it follows, against the mail session on the scripted transport.

#include "ReaderViewFixture.h"

#include "mail/EmailBodyHTML.h"
#include "mail/ui/EmailDetailView.h"
#include "mail/ui/EmailRawSourceView.h"
#include "mail/ui/RemoteContentBar.h"
#include "platform/ui/AppEvents.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace tavren;
using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the reader through showEmail, its buttons and the settings, then reads back its labels,
// attachment chips, page and raw text. Requests for a message's source are read from the
// transport's list of sent frames, and the answers are delivered by hand, so a test can look at
// the view while an answer is still pending. Label and raw-text checks follow a call directly,
// while checks that depend on a page load or a network request wait for it.
class EmailDetailViewTest : public ReaderViewTest {
protected:
    // The session is connected before the reader is built on it. The reader stays hidden here
    // because the prefetch and the raw-source command depend on its being on screen; each test
    // decides when to show it.
    void SetUp() override
    {
        connectFully();
        reader = std::make_unique<EmailDetailView>(*session, defaults);
        reader->resize(600, 500);
    }
    // The raw-source requests the session sent, by message id.
    QList<qint64> rawRequests() const
    {
        // Covers what was sent since the last forgetSent, in order and with repeats kept. A
        // comparison with { 5 } therefore also proves that the source wasn't asked for twice.
        QList<qint64> ids;
        for (const QJsonObject& frame : transport->sentFrames())
            if (frame.value("type").toString() == "readRaw")
                ids.append(frame.value("id").toInteger());
        return ids;
    }
    // The answer is two frames in one delivery: JSON that names the message, then the bytes. The
    // second frame is given no id, so the first has to come before it to say whose bytes they are.
    void deliverRawSource(qint64 id, const QByteArray& bytes)
    {
        transport->deliver(ScriptedTransport::jsonFrame({ { "type", "rawSource" }, { "id", id } })
            + ScriptedTransport::frame(2, bytes));
    }
    QString rawText() const { return reader->rawView()->shownText(); }

    std::unique_ptr<EmailDetailView> reader;
};

} // namespace

TEST_F(EmailDetailViewTest, HeaderShowsPartiesAndChipsOnlyForNonPictures)
{
    ClientEmailDetail email = readerMessage(1, u"Quarterly <report>"_s);
    email.isExternal = true;
    email.externalFrom = u"bob@out.test"_s;
    email.toUsername = u"alice"_s;
    email.externalTo = u"alice@board.test"_s;
    // One attachment for each outcome: with a URL the chip is enabled and offers a download, a
    // picture gets no chip, and without a URL the chip is there but disabled, its tooltip just the
    // name.
    email.attachments = { readerAttachment(u"a.pdf"_s, u"application/pdf"_s, u"https://b.test/1"_s),
        readerAttachment(u"p.png"_s, u"image/png"_s, u"https://b.test/2"_s),
        readerAttachment(u"s.mp3"_s, u"audio/mpeg"_s) };
    reader->show();
    reader->showEmail(email);

    EXPECT_EQ(reader->subjectLabel()->text(), u"Quarterly <report>"_s);
    // A QLabel left at its automatic format shows text that looks like markup as rich text. The
    // format is checked as well as the text, since text() returns the same string either way.
    EXPECT_EQ(reader->subjectLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(reader->senderLabel()->text(), u"bob <bob@out.test>"_s);
    EXPECT_EQ(reader->recipientLabel()->text(), u"alice <alice@board.test>"_s);
    EXPECT_TRUE(reader->recipientLabel()->isVisibleTo(reader.get()));
    EXPECT_FALSE(reader->dateLabel()->text().isEmpty());

    const QList<AttachmentChipView*> chips = reader->chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->text(), u"a.pdf"_s);
    EXPECT_EQ(chips[0]->toolTip(), u"Download a.pdf"_s);
    EXPECT_TRUE(chips[0]->isEnabled());
    EXPECT_EQ(chips[1]->text(), u"s.mp3"_s);
    EXPECT_EQ(chips[1]->toolTip(), u"s.mp3"_s);
    EXPECT_FALSE(chips[1]->isEnabled());
    // The picture is in the page instead.
    EXPECT_TRUE(reader->htmlView()->html().contains(u"<img src=\"https://b.test/2\" alt=\"p.png\""_s));

    // The same reader is used again, so this also proves that the recipient line and the chips of
    // the message before are cleared.
    ClientEmailDetail internal = readerMessage(2);
    reader->showEmail(internal);
    EXPECT_EQ(reader->senderLabel()->text(), u"bob"_s);
    EXPECT_FALSE(reader->recipientLabel()->isVisibleTo(reader.get()));
    EXPECT_TRUE(reader->chips().isEmpty());
}

TEST_F(EmailDetailViewTest, ChipsOfEveryMessageInARunAreLaidOutWhole)
{
    reader->show();
    for (qint64 id = 1; id <= 3; ++id) {
        ClientEmailDetail email = readerMessage(id);
        email.attachments = { readerAttachment(
            u"n%1.pdf"_s.arg(id), u"application/pdf"_s, u"https://b.test/%1"_s.arg(id)) };
        reader->showEmail(email);
        // Lets pending layout work run, so that the visibility and heights below are the final
        // ones. The reader is already on screen, so the chips of the second and third message are
        // added to a visible window.
        QCoreApplication::processEvents();
        const QList<AttachmentChipView*> chips = reader->chips();
        ASSERT_EQ(chips.size(), 1) << id;
        EXPECT_TRUE(chips[0]->isVisible()) << id;
        // From the chip upwards come the row's content widget, the scroll area's viewport and the
        // scroll area itself. If that nesting changes the cast gives null, and the next check
        // stops the test.
        auto* row = qobject_cast<QScrollArea*>(chips[0]->parentWidget()->parentWidget()->parentWidget());
        ASSERT_NE(row, nullptr);
        EXPECT_GE(row->height(), chips[0]->sizeHint().height()) << id;
    }
}

// The bar above the message: remote content of a message loads once the user asks, for that message only.
TEST_F(EmailDetailViewTest, RemoteContentLoadsWhenAskedForPerMessage)
{
    RecordingHttpServer sender;
    ASSERT_TRUE(sender.isListening());
    // Names this computer as the board's host. The recording server runs here too, and a picture
    // host on this computer is refused when the board is elsewhere, even after the user has
    // allowed remote content.
    reader->htmlView()->setAddressCheck(u"127.0.0.1"_s);
    reader->show();
    // The id is part of the picture's path, so the server's list tells which message a request
    // came from.
    auto remote = [&](qint64 id) {
        ClientEmailDetail email = readerMessage(id);
        email.htmlBody
            = u"<p>news</p><img src=\""_s + sender.base() + u"/pixel/"_s + QString::number(id) + u"\">"_s;
        return email;
    };
    reader->showEmail(remote(1));
    ASSERT_TRUE(waitFor([&] { return reader->remoteContentBar()->isVisible(); }));
    // The bar shows that the picture was held back, so an empty list at this point means refused
    // and not merely late.
    EXPECT_TRUE(sender.paths.isEmpty());
    EXPECT_EQ(reader->loadRemoteContentButton()->text(), u"Load Remote Content"_s);

    reader->loadRemoteContentButton()->click();
    EXPECT_FALSE(reader->remoteContentBar()->isVisible());
    ASSERT_TRUE(waitFor([&] { return sender.paths.contains(u"/pixel/1"_s); }));

    reader->showEmail(remote(2));
    ASSERT_TRUE(waitFor([&] { return reader->remoteContentBar()->isVisible(); }));
    // Leave given for the first message must not carry over to the second.
    EXPECT_FALSE(sender.paths.contains(u"/pixel/2"_s));

    // Back to the first: it was asked for.
    sender.paths.clear();
    reader->showEmail(remote(1));
    ASSERT_TRUE(waitFor([&] { return sender.paths.contains(u"/pixel/1"_s); }));
    EXPECT_FALSE(reader->remoteContentBar()->isVisible());

    // A message without remote content shows no bar.
    reader->showEmail(readerMessage(3));
    ASSERT_TRUE(waitForLoad(*reader->htmlView(), reader->htmlView()->loadCount()));
    EXPECT_FALSE(reader->remoteContentBar()->isVisible());
}

TEST_F(EmailDetailViewTest, NamesThatLieAreShownCleaned)
{
    // U+202E makes the text after it run right to left, so the attachment's name would read as
    // "invoiceexe.jpg" on screen. The character is dropped and the rest stays in its true order.
    // The line break in the address becomes a single space, which keeps the sender on one line.
    ClientEmailDetail email = readerMessage(1, u"Pay \u202Etxt.exe"_s);
    email.isExternal = true;
    email.externalFrom = u"x@evil.test\r\nBcc: boss@corp.test"_s;
    email.attachments = { readerAttachment(u"invoice\u202Egpj.exe"_s, u"application/octet-stream"_s) };
    reader->show();
    reader->showEmail(email);
    EXPECT_EQ(reader->subjectLabel()->text(), u"Pay txt.exe"_s);
    EXPECT_EQ(reader->senderLabel()->text(), u"bob <x@evil.test Bcc: boss@corp.test>"_s);
    ASSERT_EQ(reader->chips().size(), 1);
    EXPECT_EQ(reader->chips()[0]->text(), u"invoicegpj.exe"_s);
}

TEST_F(EmailDetailViewTest, RawButtonOnlyWithHeadersOrASource)
{
    reader->show();
    // This message has neither raw headers nor a stored source, so there is nothing raw to show
    // and the button stays away.
    ClientEmailDetail plain = readerMessage(1);
    reader->showEmail(plain);
    EXPECT_FALSE(reader->rawButton()->isVisibleTo(reader.get()));

    ClientEmailDetail withHeaders = readerMessage(2);
    withHeaders.rawHeaders = u"From: bob\nTo: alice"_s;
    reader->showEmail(withHeaders);
    EXPECT_TRUE(reader->rawButton()->isVisibleTo(reader.get()));
    EXPECT_EQ(reader->rawButton()->toolTip(), u"View raw source"_s);
    reader->rawButton()->click();
    EXPECT_TRUE(reader->isShowingRawSource());
    EXPECT_EQ(reader->rawButton()->toolTip(), u"Show formatted message"_s);
    // Without a stored source the raw text is put together from the headers, an empty line and the
    // plain body.
    EXPECT_EQ(rawText(), u"From: bob\nTo: alice\n\nBody of 2"_s);
    // No source to fetch: the board is not asked.
    EXPECT_TRUE(rawRequests().isEmpty());
}

TEST_F(EmailDetailViewTest, PrefetchOnFirstAppearanceThenTheSourceOnDemand)
{
    ClientEmailDetail email = readerMessage(5);
    email.hasRawSource = true;
    reader->showEmail(email);
    // Showing a message in a hidden reader asks for nothing; the request goes out when the reader
    // first appears.
    EXPECT_TRUE(rawRequests().isEmpty());
    reader->show();
    EXPECT_EQ(rawRequests(), QList<qint64> { 5 });
    EXPECT_FALSE(reader->isShowingRawSource());

    reader->toggleRawSource();
    // The prefetch is still on its way: the view waits for it.
    EXPECT_EQ(rawText(), u"Loading source..."_s);
    // Opening the raw view joins the request already under way and doesn't send a second one.
    EXPECT_EQ(rawRequests(), QList<qint64> { 5 });
    deliverRawSource(5, "Subject: caf\xc3\xa9\r\n\r\nhi");
    // The bytes are read as UTF-8, C3 A9 giving é. The content keeps the source's CR LF line ends,
    // while the text on screen has plain LF.
    EXPECT_EQ(reader->rawView()->content().text, u"Subject: caf\u00e9\r\n\r\nhi"_s);
    EXPECT_EQ(rawText(), u"Subject: caf\u00e9\n\nhi"_s);

    // Back to the page, and the raw view again: the bytes are there, nothing is asked.
    transport->forgetSent();
    reader->toggleRawSource();
    reader->toggleRawSource();
    EXPECT_TRUE(rawRequests().isEmpty());
    EXPECT_EQ(rawText(), u"Subject: caf\u00e9\n\nhi"_s);
}

TEST_F(EmailDetailViewTest, ANewMessageResetsTheRawViewAndNeverShowsAnothersBytes)
{
    ClientEmailDetail first = readerMessage(5);
    first.hasRawSource = true;
    reader->show();
    reader->showEmail(first);
    deliverRawSource(5, "bytes of five");
    reader->toggleRawSource();
    ASSERT_TRUE(reader->isShowingRawSource());

    // The same message again (an enriched copy) keeps the raw view.
    ClientEmailDetail enriched = first;
    // The id decides whether this is the same message. A copy with a different body, as when
    // details arrive later, must not throw the user back to the formatted page.
    enriched.body = u"enriched"_s;
    reader->showEmail(enriched);
    EXPECT_TRUE(reader->isShowingRawSource());

    ClientEmailDetail second = readerMessage(6);
    second.hasRawSource = true;
    transport->forgetSent();
    reader->showEmail(second);
    EXPECT_FALSE(reader->isShowingRawSource());
    // The session still holds five's bytes; six's raw view asks for its own and waits for them.
    reader->toggleRawSource();
    // Exactly one request for six since forgetSent, whether it was sent on showing the message or
    // on opening the raw view.
    EXPECT_EQ(rawRequests(), QList<qint64> { 6 });
    EXPECT_EQ(rawText(), u"Loading source..."_s);
    // An answer with an error and no bytes has to end the waiting, or the view would go on saying
    // that it loads.
    event({ { "type", "rawSource" }, { "id", 6 }, { "error", "gone" } });
    EXPECT_EQ(rawText(), u"Raw source not available"_s);
}

TEST_F(EmailDetailViewTest, TheApplicationsRawSourceCommandTogglesReadersOnScreen)
{
    // Headers alone are enough for a raw view, so the test needs no answer from the board.
    ClientEmailDetail email = readerMessage(1);
    email.rawHeaders = u"From: bob"_s;
    reader->showEmail(email);
    // The command goes to the whole application, so each reader has to check for itself whether it
    // is on screen. The reader reacts within the post call; no events are run before the checks.
    AppEvents::shared().post(QLatin1String(AppEvents::showRawSource));
    EXPECT_FALSE(reader->isShowingRawSource()); // not on screen
    reader->show();
    AppEvents::shared().post(QLatin1String(AppEvents::showRawSource));
    EXPECT_TRUE(reader->isShowingRawSource());
    AppEvents::shared().post(QLatin1String(AppEvents::showRawSource));
    EXPECT_FALSE(reader->isShowingRawSource());
}

TEST_F(EmailDetailViewTest, FollowsTextSizeAndBackgroundSettings)
{
    reader->show();
    ClientEmailDetail email = readerMessage(1);
    email.htmlBody = u"<p>html</p>"_s;
    reader->showEmail(email);
    auto* page = qobject_cast<EmailHTMLView*>(reader->htmlView());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitForLoad(*page, 1));
    EXPECT_EQ(page->html(), u"<p>html</p>"_s);
    EXPECT_TRUE(page->forceLightBackground());
    EXPECT_EQ(reader->backgroundButton()->toolTip(), u"Show with dark background"_s);

    // Shown again unchanged: no new load.
    reader->showEmail(email);
    // Equal content for the same message is no new load.
    EXPECT_EQ(page->loadCount(), 1);

    // Writing the setting is enough; the reader notices the change by itself. A size of 14 is zoom
    // 1, so 21 gives 21 / 14 = 1.5. Zooming needs no new load, and the count stays at 1.
    defaults.setValue("mailFontSize", 21.0);
    EXPECT_DOUBLE_EQ(page->fontSize(), 21);
    EXPECT_DOUBLE_EQ(page->webView()->zoomFactor(), 1.5);
    EXPECT_EQ(page->loadCount(), 1);

    // The button writes the setting and the page follows it. Unlike the size, the background is
    // part of the loaded page, so the count rises to 2. The tooltip names what the next click will
    // do.
    reader->backgroundButton()->click();
    EXPECT_FALSE(defaults.value("mailForceLightBg").toBool());
    EXPECT_FALSE(page->forceLightBackground());
    EXPECT_EQ(page->loadCount(), 2);
    EXPECT_EQ(reader->backgroundButton()->toolTip(), u"Show with light background"_s);

    // A message with an empty HTML body shows its converted text.
    ClientEmailDetail plain = readerMessage(2);
    plain.htmlBody = u""_s;
    plain.body = u"a < b https://x.test"_s;
    reader->showEmail(plain);
    EXPECT_EQ(page->html(), plainTextToHTML(plain.body));
}

TEST_F(EmailDetailViewTest, AnotherMessageWithTheSameBodyIsANewPage)
{
    reader->show();
    reader->showEmail(readerMessage(1));
    ClientEmailDetail twin = readerMessage(2);
    // Both messages now give the same HTML. The page view by itself skips a load when its content
    // is unchanged, so the reader has to ask for a new page when the message changes; otherwise
    // the count would stay at 1.
    twin.body = readerMessage(1).body;
    reader->showEmail(twin);
    EXPECT_EQ(reader->htmlView()->loadCount(), 2);
}

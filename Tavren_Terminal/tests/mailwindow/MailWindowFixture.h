/*
 * Drives a ClientEmailView over the session that MailSessionTest supplies, from both of its sides.
 * Board replies go in as JSON events and user input as simulated clicks and keys; what the window
 * does in return is read from the transport's sent frames, `composed` and `suggestedNames`. A test
 * calls makeView() before anything that touches `view`, then showInbox() to fill the list. Work
 * the window schedules waits until advanceView() moves `viewClock`.
 */
#pragma once

#include "MailSessionFixture.h"

#include "mail/ComposeEmailState.h"
#include "mail/MailListModel.h"
#include "mail/ui/ClientEmailView.h"
#include "mail/ui/MailListView.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>

#include <memory>

namespace tavren::test {

// A mail window offscreen over a session on the scripted transport; the window's debounce runs on a clock
// of its own, compose requests and save choices are recorded.
class MailWindowTest : public MailSessionTest {
protected:
    // The window goes before the clock, the recorders and the base's session, all of which it or
    // its callbacks refer to.
    ~MailWindowTest() override { view.reset(); }

    void makeView(ClientEmailView::Pane pane = ClientEmailView::Pane::split,
        std::function<void(const QUuid&)> homePush = {}, std::function<void()> embeddedClose = {})
    {
        ClientEmailViewServices services;
        services.scheduler = &viewClock;
        services.defaults = &defaults;
        services.openCompose
            = [this](MailSession&, const ComposeEmailState& state) { composed.append(state); };
        // savePath is read when the window asks, so a test can set it after makeView().
        services.chooseSaveFile = [this](QWidget*, const QString& name) {
            suggestedNames.append(name);
            return savePath;
        };
        view = std::make_unique<ClientEmailView>(*session, pane, services, homePush, embeddedClose);
        view->resize(1100, 700);
        view->show();
        // Window shortcuts answer only in the active window.
        QApplication::setActiveWindow(view.get());
    }

    // An inbox page of `count` messages, ids 101.., the newest first, of `total` on the board.
    static QJsonObject inboxPage(int count, int total, const QString& folder = "inbox", int firstId = 101)
    {
        QJsonArray emails;
        for (int n = 0; n < count; ++n) {
            // Counts back from midnight: n = 0 gives 86340 s, 23:59:00, and n = 1 gives 23:58:00,
            // so ids rise as dates fall. QTime wraps past midnight, which keeps this order for up
            // to 1440 messages.
            const QTime time = QTime(0, 0).addSecs(3600 * 24 - 60 * (n + 1));
            emails.append(QJsonObject { { "id", firstId + n }, { "fromUsername", "bob" },
                { "toUsername", "alice" }, { "subject", "Message " + QString::number(firstId + n) },
                { "date", "2026-01-02T" + time.toString("HH:mm:ss") + "Z" }, { "isUnread", n == 0 } });
        }
        return { { "type", "emailList" }, { "folder", folder }, { "emails", emails },
            { "totalCount", total } };
    }

    void showInbox(int count, int total = -1)
    {
        // A negative total means the page is the whole folder, with nothing left to load.
        event(inboxPage(count, total < 0 ? count : total));
        // Dropped so that sentTypes() and sentOf() report just what the test itself causes
        // afterwards.
        transport->forgetSent();
    }

    // The request types sent since the last forgetSent().
    QStringList sentTypes() const
    {
        QStringList types;
        for (const QJsonObject& frame : transport->sentFrames())
            types.append(frame.value("type").toString());
        return types;
    }

    QList<QJsonObject> sentOf(const QString& type) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& frame : transport->sentFrames())
            if (frame.value("type").toString() == type)
                out.append(frame);
        return out;
    }

    QList<qint64> idsOf(const QList<QJsonObject>& frames) const
    {
        QList<qint64> ids;
        // A frame without a numeric id shows up as 0 rather than being skipped.
        for (const QJsonObject& frame : frames)
            ids.append(frame.value("id").toInteger());
        return ids;
    }

    // Clicks the list row of a message, with modifiers.
    void clickRow(qint64 id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const int row = view->model()->rowOf(id);
        // A failed assertion leaves this helper but not the calling test.
        ASSERT_GE(row, 0) << id;
        const QRect rect = view->list()->visualRect(view->model()->index(row));
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list widget.
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    void pressOnList(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view->list(), Qt::Key(key), modifiers);
    }

    void advanceView(std::chrono::milliseconds by) { viewClock.advance(by); }

    ManualScheduler viewClock;
    QList<ComposeEmailState> composed;
    QStringList suggestedNames;
    QString savePath;
    std::unique_ptr<ClientEmailView> view;
};

} // namespace tavren::test

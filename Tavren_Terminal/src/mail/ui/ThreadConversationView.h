#pragma once

#include "mail/ClientEmailDetail.h"
#include "mail/ComposeEmailState.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace tavren {

class Defaults;
class MailHTMLView;
class MailSession;
class RemoteContentBar;

// A whole conversation on one page: the first message's subject, the count, Reply, Reply All and Forward for
// the last message, and every message under its own header bar.  Follows "mailFontSize" and
// "mailForceLightBg" as they change.
class ThreadConversationView : public QWidget {
    Q_OBJECT

public:
    ThreadConversationView(MailSession& session, Defaults& defaults,
        std::function<void(const ComposeEmailState&)> onCompose, QWidget* parent = nullptr);
    ~ThreadConversationView() override;

    void showEmails(const QList<ClientEmailDetail>& emails);

    const QList<ClientEmailDetail>& emails() const { return emails_; }
    // The page shown: the style, then the envelopes.
    QString pageHTML() const;

    void reply();
    void replyAll();
    void forward();
    // The bar's button: the remote content of these messages loads.
    void loadRemoteContent();

    // The parts, for a person checking the view and for tests.
    MailHTMLView* htmlView() const { return html_; }
    QWidget* header() const { return header_; }
    QLabel* subjectLabel() const { return subject_; }
    QLabel* countLabel() const { return count_; }
    QToolButton* replyButton() const { return replyButton_; }
    QToolButton* replyAllButton() const { return replyAllButton_; }
    QToolButton* forwardButton() const { return forwardButton_; }
    RemoteContentBar* remoteContentBar() const { return remoteBar_; }

private:
    void refresh();
    void applyRemoteContentPolicy();
    bool remoteAllowed() const;
    double fontSize() const;
    bool forceLightBackground() const;

    MailSession& session_;
    Defaults& defaults_;
    std::function<void(const ComposeEmailState&)> onCompose_;
    QList<ClientEmailDetail> emails_;
    QString pageKey_;
    QSet<qint64> remoteAllowedIds_;
    RemoteContentBar* remoteBar_ = nullptr;

    QWidget* header_;
    QWidget* divider_;
    QLabel* subject_;
    QLabel* count_;
    QToolButton* replyButton_;
    QToolButton* replyAllButton_;
    QToolButton* forwardButton_;
    MailHTMLView* html_;
};

} // namespace tavren

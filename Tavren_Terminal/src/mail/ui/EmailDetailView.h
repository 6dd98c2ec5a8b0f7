#pragma once

#include "mail/ClientEmailDetail.h"
#include "mail/ui/AttachmentChipView.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tavren {

class Defaults;
class MailHTMLView;
class EmailRawSourceView;
class MailSession;
class RemoteContentBar;

// One open message: a header with subject, sender, date, the recipient of internet mail and a chip per
// attachment that is not a picture, then the message as a page (or its raw source on demand).  The view
// keeps its state while the window swaps the message it shows; a new message id resets the raw view.
// "mailFontSize" and "mailForceLightBg" are followed as they change; the application's "showRawSource"
// command toggles the raw view of every reader on screen.
class EmailDetailView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* fontSizeKey = "mailFontSize";
    static constexpr const char* forceLightKey = "mailForceLightBg";
    static constexpr double defaultFontSize = 14;

    EmailDetailView(MailSession& session, Defaults& defaults, QWidget* parent = nullptr);
    ~EmailDetailView() override;

    // Keeps the view state; resets the raw view when the id changes.
    void showEmail(const ClientEmailDetail& email);

    void toggleRawSource();
    void toggleBackground();
    // The bar's button: this message's remote content loads, now and whenever it is shown again.
    void loadRemoteContent();

    const std::optional<ClientEmailDetail>& email() const { return email_; }
    bool isShowingRawSource() const { return showRawSource_; }
    double fontSize() const;
    bool forceLightBackground() const;

    // Seams for the chips (the desktop's save dialog and the shared certificate judge when unset).
    void setChipServices(AttachmentChipView::Services services);

    // The parts, for a person checking the view and for tests.
    MailHTMLView* htmlView() const { return html_; }
    EmailRawSourceView* rawView() const { return raw_; }
    QToolButton* backgroundButton() const { return backgroundButton_; }
    QToolButton* rawButton() const { return rawButton_; }
    QList<AttachmentChipView*> chips() const;
    QLabel* subjectLabel() const { return subject_; }
    QLabel* senderLabel() const { return sender_; }
    QLabel* dateLabel() const { return date_; }
    QLabel* recipientLabel() const { return recipient_; }
    QLabel* noticeLabel() const { return notice_; }
    RemoteContentBar* remoteContentBar() const { return remoteBar_; }
    QPushButton* loadRemoteContentButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void prefetchRawSource();
    void messageChanged();
    void refreshHeader();
    void refreshChips();
    void refreshButtons();
    void refreshContent();
    void settingChanged(const QString& key);
    void remoteContentBlocked();
    bool remoteAllowedForShownEmail() const;
    void applyRemoteContentPolicy();
    AttachmentChipView::Services chipServices() const;

    MailSession& session_;
    Defaults& defaults_;
    std::optional<ClientEmailDetail> email_;
    QString formatted_; // the message's page, made once per message value
    QString pageKey_;
    bool showRawSource_ = false;
    bool appeared_ = false;
    std::optional<AttachmentChipView::Services> chipServices_;

    QLabel* subject_;
    QToolButton* backgroundButton_;
    QToolButton* rawButton_;
    QLabel* sender_;
    QLabel* date_;
    QLabel* recipient_;
    QWidget* recipientRow_;
    QScrollArea* chipScroll_;
    QHBoxLayout* chipRow_;
    QList<QPointer<AttachmentChipView>> chips_;
    QLabel* notice_;
    RemoteContentBar* remoteBar_;
    QSet<qint64> remoteAllowedIds_;
    QStackedWidget* content_;
    MailHTMLView* html_;
    EmailRawSourceView* raw_;
};

} // namespace tavren

#pragma once

#include <QTextBrowser>

#include <optional>

class QTextDocument;

namespace tavren {

// The body of a card on screen: its rendered text, selectable with the mouse (and copied with Ctrl+C or
// its context menu), links clickable.  Read-only and see-through, so that the card's panel shows under it;
// the wheel scrolls the thread, not the body.
class ForumBodyView : public QTextBrowser {
    Q_OBJECT

public:
    explicit ForumBodyView(QWidget* parent = nullptr);

    // Shows a copy of the laid-out body (the shared one goes on measuring rows of other widths), the view
    // put at `geometry` first when one is given, so that the copy is laid out once, at its width.
    void showBody(const QTextDocument& body, bool isArt, const QRect& geometry = QRect());
    // The text shown, line breaks as line feeds.
    QString shownText() const;
    // The whole post behind a cut body: copying all of the shown text copies it instead.
    void setWholeText(std::optional<QString> whole) { whole_ = std::move(whole); }

signals:
    // A clicked link the link rules let out to the browser; every other link does nothing.
    void webLinkClicked(const QUrl& url);

protected:
    void wheelEvent(QWheelEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void activate(const QUrl& url);

    QTextDocument* shown_ = nullptr; // a child, so it also goes with the view
    QTextDocument* blank_ = nullptr; // shown while the view is set up for the next body
    std::optional<QString> whole_;
};

} // namespace tavren

#pragma once

#include <QByteArray>
#include <QString>
#include <QTextEdit>
#include <QUrl>

#include <functional>

namespace tavren {

// The height the chat text box wants for a text of `usedHeight` points laid out at `fontSize`: the
// text plus the inset above and below, at least fontSize + 20, at most fontSize × 7.
struct ChatTextHeight {
    static constexpr double insetWidth = 4;
    static constexpr double insetHeight = 8;
    static constexpr double reportThreshold = 1;

    static double wanted(double usedHeight, double fontSize);
    // Changes of a point or less are not worth a new layout of the composer.
    static bool isWorthReporting(double current, double wanted);
};

// The multi-line text box of the chat composer.  Return sends and Shift+Return (or Alt+Return) breaks
// the line; Tab and Escape go to the composer first; the box reports the height it wants; a picture on
// the clipboard is handed over as PNG data instead of being pasted; the composer moves the focus into
// the box by raising a counter.  Plain text only.
class ChatTextView : public QTextEdit {
    Q_OBJECT

public:
    std::function<void()> onSubmit;
    std::function<void()> onTyping;
    std::function<bool()> onTab; // true when the composer used the key
    std::function<bool()> onEscape; // true when the composer used the key
    std::function<void(const QByteArray& data, const QString& extension)> onPasteImage;
    // Files dragged onto the box: shared, never typed in as their addresses.  Only a text drag inserts text.
    std::function<void(const QList<QUrl>& urls)> onDropFiles;

    explicit ChatTextView(double fontSize = 13, int focusRequest = 0, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    // Text the composer sets never counts as typing.
    void setText(const QString& text);
    double fontSize() const { return fontSize_; }
    void setFontSize(double fontSize);
    // Each new value asks for the keyboard focus once, on the next turn of the event loop.
    void setFocusRequest(int focusRequest);
    int focusRequestsCarriedOut() const { return focusesCarriedOut_; }
    // The height last reported through heightWanted (fontSize + 20 at first).
    double dynamicHeight() const { return dynamicHeight_; }
    void recalculateHeight();

signals:
    void heightWanted(double height);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A drag from elsewhere whose first item is a local file.
    bool isFileDrag(const QDropEvent* event) const;
    void applyFont();
    void focusTextView();
    void userChangedText();

    double fontSize_;
    int focusRequest_;
    int focusesCarriedOut_ = 0;
    double dynamicHeight_;
    bool isSettingText_ = false;
};

} // namespace tavren

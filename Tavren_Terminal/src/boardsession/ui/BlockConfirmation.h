#pragma once

#include <QMessageBox>

#include <functional>

namespace tavren {

// The question asked before blocking someone.  Block calls `onBlock` with the name; closing it any other way
// calls nothing.  Either way `finished` follows, which is where the caller forgets the name it held.
class BlockConfirmation : public QMessageBox {
    Q_OBJECT

public:
    static QString title(const QString& name);
    static QString message();

    BlockConfirmation(
        QString name, std::function<void(const QString& name)> onBlock, QWidget* parent = nullptr);

    QAbstractButton* blockButton() const { return block_; }

private:
    QString name_;
    QAbstractButton* block_;
};

} // namespace tavren

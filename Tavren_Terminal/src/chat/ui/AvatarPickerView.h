#pragma once

#include <QDialog>
#include <QString>

namespace tavren {

class Defaults;

// The sheet in which the user picks their own avatar: the built-in sprites by category, the current one
// marked.  A pick is stored in the setting "myAvatar" and closes the sheet.
class AvatarPickerView : public QDialog {
    Q_OBJECT

public:
    static inline const QString settingKey = QStringLiteral("myAvatar");

    AvatarPickerView(const QString& username, Defaults& defaults, QWidget* parent = nullptr);

    // The identifier stored, or empty.
    QString currentAvatar() const;
    void pick(const QString& spriteId);

private:
    Defaults& defaults_;
};

} // namespace tavren

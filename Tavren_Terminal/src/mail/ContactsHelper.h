#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavren {

class Defaults;

// Asks the user once where their address book is: a vCard file or a folder of them.  The composer
// provides it; the answer is the chosen path, or none when the user declines.
class ContactsSourceAsker {
public:
    virtual ~ContactsSourceAsker() = default;
    virtual void askForContactsSource(std::function<void(std::optional<QString> path)> answer) = 0;
};

// The address book behind the composer's recipient completion.  Linux has no system address book, so the
// "access" is a vCard file or folder chosen once and kept under "contactsSource": absent, the user has not
// decided (status 0); empty, they declined (2); a path, access is granted (3).  The book is read once, off
// the main thread; each query then scans the loaded pairs once.
//
// Main thread only, except the reading, which touches nothing but its own list.
class ContactsHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAuthorized READ isAuthorized NOTIFY isAuthorizedChanged)

public:
    static constexpr const char* sourceKey = "contactsSource";
    enum class Status { notDetermined = 0, denied = 2, authorized = 3 };

    struct Entry {
        QString name;
        QString email;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit ContactsHelper(
        Defaults& defaults, ContactsSourceAsker* asker = nullptr, QObject* parent = nullptr);
    ~ContactsHelper() override;

    // The process's helper over the standard settings, made on first use.
    static ContactsHelper& shared();
    void setAsker(ContactsSourceAsker* asker) { asker_ = asker; }

    Status status() const;
    bool isAuthorized() const { return isAuthorized_; }
    void requestAccessIfNeeded();
    void loadContacts();
    bool isLoading() const { return loadsRunning_ > 0; }
    const QList<Entry>& contacts() const { return contacts_; }

    // Up to `limit` recipients whose name or address contains `typed` in any case, in book order, as
    // "Name <address>" or the bare address.
    QStringList matches(const QString& typed, int limit) const;

    // Every entry of the vCards at `path` (a file, or a folder whose .vcf files are read in name order);
    // `error` names what could not be read.
    static QList<Entry> readBook(const QString& path, QString* error = nullptr);

signals:
    void isAuthorizedChanged();

private:
    void setAuthorized(bool authorized);
    void setContacts(QList<Entry> entries);

    Defaults& defaults_;
    ContactsSourceAsker* asker_;
    bool isAuthorized_ = false;
    QList<Entry> contacts_;
    QStringList lowered_; // name and address of each entry, lowercased, side by side
    int loadsRunning_ = 0;
};

} // namespace tavren

/*
 * Turns a vCard file or folder into a list of name and address pairs in memory and answers
 * completion queries by scanning it. The stored source setting decides what a request does: ask
 * for a path, load the book or record the refusal. Loading reads on a pool thread and posts the
 * finished list back to the main thread, which swaps it in whole. A query sees only the list
 * delivered last, so it finds nothing until the first load has arrived.
 */
#include "mail/ContactsHelper.h"

#include "TavrenANSI/Log.h"
#include "mail/VCardReader.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A file larger than any address book is not read into memory.
constexpr qint64 maxBookFileSize = 64 * 1024 * 1024;

void readFile(const QString& path, QList<ContactsHelper::Entry>& entries, QStringList& errors)
{
    QFile file(path);
    // The size is taken before opening, so an oversized book costs no memory; a file of exactly
    // 67108864 bytes is still read.
    if (file.size() > maxBookFileSize) {
        errors.append(path + u": larger than 64 MiB"_s);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        errors.append(path + u": "_s + file.errorString());
        return;
    }
    // A contact with two addresses gives two entries under the same name, and one without
    // addresses gives none.
    for (const VCardContact& contact : VCardReader::read(file.readAll()))
        for (const QString& email : contact.emails)
            entries.append({ contact.displayName(), email });
}

} // namespace

ContactsHelper::ContactsHelper(Defaults& defaults, ContactsSourceAsker* asker, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , asker_(asker)
{
    const Status initial = status();
    Log::debug(
        [&] { return "[ContactsHelper] Initial authorization status: " + std::to_string(int(initial)); });
    // The flag is set directly, not through setAuthorized: nothing can be connected to the signal
    // during construction.
    if (initial == Status::authorized) {
        isAuthorized_ = true;
        loadContacts();
    }
}

ContactsHelper::~ContactsHelper() = default;

ContactsHelper& ContactsHelper::shared()
{
    // Never deleted, so it stays valid during shutdown. It starts without an asker, and an
    // undecided request does nothing until setAsker has supplied one.
    static ContactsHelper* helper = new ContactsHelper(Defaults::standard());
    return *helper;
}

ContactsHelper::Status ContactsHelper::status() const
{
    const QVariant source = defaults_.value(QLatin1String(sourceKey));
    if (!source.isValid())
        return Status::notDetermined;
    return source.toString().isEmpty() ? Status::denied : Status::authorized;
}

void ContactsHelper::requestAccessIfNeeded()
{
    const Status now = status();
    Log::debug(
        [&] { return "[ContactsHelper] requestAccessIfNeeded — status: " + std::to_string(int(now)); });
    switch (now) {
    case Status::notDetermined: {
        if (!asker_)
            return;
        // The answer may come after the helper is gone; the guarded pointer is then null and the
        // answer is dropped.
        QPointer<ContactsHelper> self(this);
        asker_->askForContactsSource([self](std::optional<QString> path) {
            const bool granted = path && !path->isEmpty();
            Log::debug([&] {
                return std::string("[ContactsHelper] Access request result: granted=")
                    + (granted ? "true" : "false") + ", error=none";
            });
            if (!self)
                return;
            // A refusal is stored as an empty string, not left absent, so status() reports denied
            // from then on and the question is not repeated.
            self->defaults_.setValue(QLatin1String(sourceKey), granted ? *path : QString());
            self->setAuthorized(granted);
            if (granted)
                self->loadContacts();
        });
        return;
    }
    case Status::authorized:
        if (contacts_.isEmpty())
            loadContacts();
        setAuthorized(true);
        return;
    case Status::denied:
        Log::debug([&] {
            return "[ContactsHelper] Access denied or restricted (status " + std::to_string(int(now)) + ")";
        });
        setAuthorized(false);
        return;
    }
}

QList<ContactsHelper::Entry> ContactsHelper::readBook(const QString& path, QString* error)
{
    QList<Entry> entries;
    QStringList errors;
    const QFileInfo info(path);
    if (info.isDir()) {
        // Sorting by name keeps the entry order, and so the order of matches, the same from load
        // to load. Subfolders are not entered.
        const QStringList files = QDir(path).entryList(
            { u"*.vcf"_s, u"*.VCF"_s, u"*.vcard"_s }, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : files)
            readFile(QDir(path).filePath(name), entries, errors);
    } else if (info.exists()) {
        readFile(path, entries, errors);
    } else {
        errors.append(path + u": no such file or folder"_s);
    }
    // Written on success too, so an empty string tells the caller that everything was read.
    if (error)
        *error = errors.join(u"; "_s);
    return entries;
}

void ContactsHelper::loadContacts()
{
    // The path is copied out here because the worker must not touch the settings or any other
    // member.
    const QString path = defaults_.stringValue(QLatin1String(sourceKey));
    // A counter rather than a flag: a second load may start while the first is still running, and
    // isLoading() must hold until both have delivered.
    ++loadsRunning_;
    QPointer<ContactsHelper> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        QString error;
        QList<Entry> entries = readBook(path, &error);
        if (!error.isEmpty())
            Log::debug([&] { return "[ContactsHelper] Failed to load contacts: " + error.toStdString(); });
        Log::debug(
            [&] { return "[ContactsHelper] Loaded " + std::to_string(entries.size()) + " email addresses"; });
        // The application object is the target because the helper may die during the read. The
        // guarded pointer is tested only on the main thread, where the helper can't vanish between
        // the test and its use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, entries = std::move(entries)]() mutable {
                if (!self)
                    return;
                --self->loadsRunning_;
                self->setContacts(std::move(entries));
            },
            Qt::QueuedConnection);
    });
}

void ContactsHelper::setContacts(QList<Entry> entries)
{
    contacts_ = std::move(entries);
    // Rebuilt together with contacts_, since matches pairs them by index: entry 3 has its name at
    // 6 and its address at 7.
    lowered_.clear();
    lowered_.reserve(contacts_.size() * 2);
    for (const Entry& entry : contacts_) {
        lowered_.append(entry.name.toLower());
        lowered_.append(entry.email.toLower());
    }
}

void ContactsHelper::setAuthorized(bool authorized)
{
    if (isAuthorized_ == authorized)
        return;
    isAuthorized_ = authorized;
    emit isAuthorizedChanged();
}

QStringList ContactsHelper::matches(const QString& typed, int limit) const
{
    QStringList out;
    if (typed.isEmpty() || limit <= 0)
        return out;
    const QString needle = typed.toLower();
    for (qsizetype i = 0; i < contacts_.size() && out.size() < limit; ++i) {
        if (!lowered_[2 * i].contains(needle) && !lowered_[2 * i + 1].contains(needle))
            continue;
        const Entry& entry = contacts_[i];
        out.append(entry.name.isEmpty() ? entry.email : entry.name + u" <"_s + entry.email + u'>');
    }
    return out;
}

} // namespace tavren

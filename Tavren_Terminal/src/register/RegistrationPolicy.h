#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// A board's registration rules, as its "policy" event states them.  The session only carries them; the
// sign-up form enforces them.
struct RegistrationPolicy {
    struct Language {
        QString code; // its identity
        QString name;

        friend bool operator==(const Language&, const Language&) = default;
    };

    static constexpr const char* defaultBBSName = "Tavren BBS";
    static constexpr qint64 defaultMinLength = 8;
    static constexpr const char* defaultLanguageCode = "en";

    bool allowNewUsers = false;
    QString bbsName = QString::fromLatin1(defaultBBSName);
    qint64 minLength = defaultMinLength;
    bool requireLetterAndNumber = false;
    bool requireSymbol = false;
    QList<Language> languages;
    QString defaultLanguage = QString::fromLatin1(defaultLanguageCode);

    // None when "allowNewUsers" is not a Boolean; every other member falls back to its default when it is
    // missing or of another JSON type.
    static std::optional<RegistrationPolicy> fromJson(const QJsonObject& object);

    friend bool operator==(const RegistrationPolicy&, const RegistrationPolicy&) = default;
};

} // namespace tavren

/*
 * Turns the board's policy object into a RegistrationPolicy member by member, putting the default
 * in place of what can't be read.
 */
#include "register/RegistrationPolicy.h"

#include "boardsession/BoardJson.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QList<RegistrationPolicy::Language> languagesOf(const QJsonObject& object)
{
    QList<RegistrationPolicy::Language> languages;
    const std::optional<QJsonArray> listed = json::array(object, "languages"_L1);
    if (!listed)
        return languages;
    // The board's order, duplicates included: the form lists what the board lists.
    for (const QJsonObject& each : json::objects(*listed)) {
        // An entry without a text "code" is left out, since the code identifies the language. One
        // without a "name" shows its code instead: { "code": "de" } becomes code "de", name "de".
        const std::optional<QString> code = json::text(each, "code"_L1);
        if (!code)
            continue;
        languages.append({ *code, json::text(each, "name"_L1).value_or(*code) });
    }
    return languages;
}

} // namespace

std::optional<RegistrationPolicy> RegistrationPolicy::fromJson(const QJsonObject& object)
{
    // The one member without a default: guessing it would open or close registration on the
    // board's behalf, so the whole policy is given up.
    const std::optional<bool> allowNewUsers = json::flag(object, "allowNewUsers"_L1);
    if (!allowNewUsers)
        return std::nullopt;
    RegistrationPolicy policy;
    policy.allowNewUsers = *allowNewUsers;
    policy.bbsName = json::text(object, "bbsName"_L1).value_or(policy.bbsName);
    policy.minLength = json::integer(object, "minLength"_L1).value_or(defaultMinLength);
    policy.requireLetterAndNumber = json::flag(object, "requireLetterAndNumber"_L1).value_or(false);
    policy.requireSymbol = json::flag(object, "requireSymbol"_L1).value_or(false);
    policy.languages = languagesOf(object);
    policy.defaultLanguage = json::text(object, "defaultLanguage"_L1).value_or(policy.defaultLanguage);
    return policy;
}

} // namespace tavren

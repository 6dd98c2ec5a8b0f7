/*
 * Decodes the update feed's JSON strictly: one known field of the wrong type, however deep, makes
 * the whole document undecodable, while unknown keys are ignored. UpdateFeed::decode() reads the
 * top object through a Reader, which hands nested objects to release(), buildNotes() and
 * feature(); each of these makes a Reader of its own. A nested failure comes back as nothing and
 * clears `ok_` in the Reader above, and so on up to decode(). Text and lists that are merely too
 * long are cut instead of refused.
 */
#include "updates/UpdateFeed.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavren {

namespace {

// Each reader answers nothing on a type error; `ok` turns false and stays so.
class Reader {
public:
    explicit Reader(const QJsonObject& object)
        : object_(object)
    {
    }

    bool ok() const { return ok_; }

    // For a required field: a missing key is not a string either, so it fails the object. Some
    // text is returned even then, so callers can read all fields first and ask ok() once at the
    // end.
    QString text(const char* key, qsizetype limit)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (!value.isString())
            ok_ = false;
        return capped(value.toString(), limit);
    }

    std::optional<QString> optionalText(const char* key, qsizetype limit)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        // An explicit null means the same as a missing key; only a value of another type is an
        // error.
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            ok_ = false;
        return capped(value.toString(), limit);
    }

    // A JSON integer within 64 bits; 3.0 is one, 3.5 and "3" are not.
    qint64 integer(const char* key)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        // toInteger() returns its argument when the number is not a whole 64-bit one. Two
        // different defaults expose that: 3.5 gives 0 and 1, which differ, while a real 0 or 1
        // gives the same result twice.
        if (!value.isDouble() || value.toInteger(0) != value.toInteger(1)) {
            ok_ = false;
            return 0;
        }
        return value.toInteger();
    }

    // The key must be there, but an empty array is a valid list.
    template <typename T, typename Decode> QList<T> list(const char* key, qsizetype limit, Decode decode)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (!value.isArray()) {
            ok_ = false;
            return {};
        }
        return items<T>(value.toArray(), limit, decode);
    }

    template <typename T, typename Decode>
    std::optional<QList<T>> optionalList(const char* key, qsizetype limit, Decode decode)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isArray()) {
            ok_ = false;
            return std::nullopt;
        }
        return items<T>(value.toArray(), limit, decode);
    }

    template <typename T, typename Decode> std::optional<T> optionalObject(const char* key, Decode decode)
    {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        // Nothing from `decode` is an error here, not an absence. A malformed release therefore
        // fails the document and cannot pass for a feed without an update.
        std::optional<T> decoded = value.isObject() ? decode(value.toObject()) : std::nullopt;
        if (!decoded)
            ok_ = false;
        return decoded;
    }

private:
    static QString capped(QString text, qsizetype limit)
    {
        // The limit counts UTF-16 units and leaves out the ellipsis: with a limit of 5, "abcde"
        // stays whole and "abcdefg" becomes "abcde…", six units.
        if (text.size() <= limit)
            return text;
        // Never half a surrogate pair at the cut.
        qsizetype end = limit;
        // With a limit of 5 and a high surrogate as the fifth unit, four units are kept and the
        // whole character goes.
        if (end > 0 && text.at(end - 1).isHighSurrogate())
            --end;
        text.truncate(end);
        return text + QChar(0x2026);
    }

    // Every item is decoded, so a bad one anywhere still fails the document; only the first `limit` are
    // kept.
    template <typename T, typename Decode>
    QList<T> items(const QJsonArray& array, qsizetype limit, Decode decode)
    {
        QList<T> decoded;
        // Bounded by the limit, so a huge array does not reserve room for items that will be
        // dropped.
        decoded.reserve(std::min(array.size(), limit));
        for (const QJsonValue& each : array) {
            std::optional<T> item = each.isObject() ? decode(each.toObject()) : std::nullopt;
            if (!item) {
                ok_ = false;
                // The items decoded so far are dropped as well, since the cleared `ok_` makes the
                // caller discard its object.
                return {};
            }
            if (decoded.size() < limit)
                decoded.append(std::move(*item));
        }
        return decoded;
    }

    // A reference, not a copy: the object has to outlive the Reader, so it must not be made from a
    // temporary.
    const QJsonObject& object_;
    bool ok_ = true;
};

std::optional<UpdateFeature> feature(const QJsonObject& object)
{
    Reader read(object);
    UpdateFeature decoded { read.text("symbol", UpdateFeed::nameLimit),
        read.optionalText("color", UpdateFeed::nameLimit), read.text("title", UpdateFeed::titleLimit),
        read.text("description", UpdateFeed::descriptionLimit) };
    // Asked only after every field has been read, because each read may still clear it. Only
    // "color" may be missing from a feature.
    return read.ok() ? std::optional(decoded) : std::nullopt;
}

// All three keys are required, and one bad feature fails the notes of the whole build.
std::optional<UpdateBuildNotes> buildNotes(const QJsonObject& object)
{
    Reader read(object);
    UpdateBuildNotes decoded { read.integer("build"), read.text("date", UpdateFeed::nameLimit),
        read.list<UpdateFeature>("features", UpdateFeed::featuresLimit, feature) };
    return read.ok() ? std::optional(decoded) : std::nullopt;
}

std::optional<UpdateRelease> release(const QJsonObject& object)
{
    Reader read(object);
    UpdateRelease decoded;
    // The one required field of a release; the others may be missing or null, so users of the
    // result must test each before reading it.
    decoded.build = read.integer("build");
    decoded.version = read.optionalText("version", UpdateFeed::nameLimit);
    decoded.date = read.optionalText("date", UpdateFeed::nameLimit);
    decoded.minOS = read.optionalText("minOS", UpdateFeed::nameLimit);
    // An address or a digest cut short would be another one: too long is no address at all.
    decoded.url = read.optionalText("url", UpdateFeed::addressLimit);
    if (decoded.url && decoded.url->size() > UpdateFeed::addressLimit)
        decoded.url.reset();
    // A digest cut short matches no archive, which is what a digest that long deserves.
    decoded.sha256 = read.optionalText("sha256", UpdateFeed::nameLimit);
    decoded.features = read.optionalList<UpdateFeature>("features", UpdateFeed::featuresLimit, feature);
    return read.ok() ? std::optional(decoded) : std::nullopt;
}

} // namespace

UpdateTint UpdateFeature::tint() const
{
    static const QHash<QString, UpdateTint> named {
        { QStringLiteral("blue"), UpdateTint::blue },
        { QStringLiteral("purple"), UpdateTint::purple },
        { QStringLiteral("teal"), UpdateTint::teal },
        { QStringLiteral("orange"), UpdateTint::orange },
        { QStringLiteral("green"), UpdateTint::green },
        { QStringLiteral("indigo"), UpdateTint::indigo },
        { QStringLiteral("pink"), UpdateTint::pink },
        { QStringLiteral("cyan"), UpdateTint::cyan },
        { QStringLiteral("brown"), UpdateTint::brown },
        { QStringLiteral("red"), UpdateTint::red },
        { QStringLiteral("yellow"), UpdateTint::yellow },
        { QStringLiteral("mint"), UpdateTint::mint },
    };
    // The match is exact and case-sensitive: "Blue", an unknown name and a missing color all give
    // the accent tint, and none of them fails the feed.
    return color ? named.value(*color, UpdateTint::accent) : UpdateTint::accent;
}

std::optional<UpdateFeed> UpdateFeed::decode(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty input is a parse error, and a top-level array is refused even when it is valid JSON.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // Kept in a named variable because the Reader below refers to it until the function returns.
    const QJsonObject object = document.object();
    Reader read(object);
    UpdateFeed feed;
    // No entry is required, so "{}" decodes to a feed with nothing in it, which differs from no
    // feed at all. A malformed "server" entry fails the document even when "terminal" is sound.
    feed.server = read.optionalObject<UpdateRelease>("server", release);
    feed.terminal = read.optionalObject<UpdateRelease>("terminal", release);
    feed.whatsNew = read.optionalList<UpdateBuildNotes>("whatsNew", UpdateFeed::whatsNewLimit, buildNotes);
    return read.ok() ? std::optional(feed) : std::nullopt;
}

} // namespace tavren

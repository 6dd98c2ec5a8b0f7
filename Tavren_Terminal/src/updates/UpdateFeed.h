#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// The colours a feature may name; anything else is the user's accent colour.
enum class UpdateTint {
    accent,
    blue,
    purple,
    teal,
    orange,
    green,
    indigo,
    pink,
    cyan,
    brown,
    red,
    yellow,
    mint
};

// One line of release notes.
struct UpdateFeature {
    QString symbol;
    std::optional<QString> color;
    QString title;
    QString description;

    // The colour of `color`, matched exactly (case-sensitive).
    UpdateTint tint() const;
    friend bool operator==(const UpdateFeature&, const UpdateFeature&) = default;
};

// The notes of one build.
struct UpdateBuildNotes {
    qint64 build = 0;
    QString date; // text, never parsed
    QList<UpdateFeature> features;
    friend bool operator==(const UpdateBuildNotes&, const UpdateBuildNotes&) = default;
};

// One released build.
struct UpdateRelease {
    qint64 build = 0;
    std::optional<QString> version;
    std::optional<QString> date;
    std::optional<QString> minOS;
    std::optional<QString> url;
    std::optional<QString> sha256;
    std::optional<QList<UpdateFeature>> features;
    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

// The update service's document, and the release list's, which has the same form.  Decoding is all or
// nothing: a missing required key or a value of another type anywhere, even in one feature deep in
// "whatsNew", fails the whole document.  Optional keys may be absent or null; unknown keys are ignored.
// What a feed lists is capped as it is read: the first entries of each list are kept, and each text is cut
// to its limit (an address too long is none).
struct UpdateFeed {
    static constexpr qsizetype whatsNewLimit = 1'000;
    static constexpr qsizetype featuresLimit = 30; // of one build, or of one release
    static constexpr qsizetype nameLimit = 64; // a symbol, a colour, a date, a version, a build's text
    static constexpr qsizetype titleLimit = 200;
    static constexpr qsizetype descriptionLimit = 1'000;
    static constexpr qsizetype addressLimit = 2'048;

    std::optional<UpdateRelease> server; // decoded, never used
    std::optional<UpdateRelease> terminal;
    std::optional<QList<UpdateBuildNotes>> whatsNew;

    static std::optional<UpdateFeed> decode(const QByteArray& json);
    friend bool operator==(const UpdateFeed&, const UpdateFeed&) = default;
};

} // namespace tavren

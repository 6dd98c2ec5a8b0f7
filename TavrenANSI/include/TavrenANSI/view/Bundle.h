#pragma once

#include <QString>

namespace tavren {

// The package's resource bundle, compiled into every program that links the view library as the Qt
// resource directory ":/TavrenANSI_TavrenANSI.bundle".
class Bundle {
public:
    static constexpr const char* name = "TavrenANSI_TavrenANSI.bundle";

    // The bundle's directory; found once per process.  A program built without it cannot draw its
    // terminal and stops with "unable to find bundle named TavrenANSI_TavrenANSI".
    static const Bundle& module();

    const QString& path() const { return path_; }
    // The resource's path, or an empty string when the bundle has no such file.
    QString url(const QString& resource, const QString& extension) const;

private:
    explicit Bundle(QString path)
        : path_(std::move(path))
    {
    }
    QString path_;
};

} // namespace tavren

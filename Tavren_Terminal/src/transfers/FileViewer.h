#pragma once

#include <QString>

namespace tavren {

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1 over the session bus).
// Fire and forget: without a file manager that answers, nothing happens.
class FileViewer {
public:
    static void showItem(const QString& path);
};

} // namespace tavren

#pragma once

#include <QString>

namespace vorlen {

// Filters as the dialogs show them: the shown text, a vertical bar, the pattern. The two texts
// differ on purpose ("Pliki"/"Plik", "(*.vrl)"/"(*vrl)").
inline constexpr const char* kOpenFilter = "Pliki programu Vorlen (*.vrl)|*.vrl";
inline constexpr const char* kSaveFilter = "Plik programu Vorlen (*vrl)|*.vrl";
// A name typed without an extension gets this one, so the open dialog's filter sees what was saved.
inline constexpr const char* kDefaultSuffix = "vrl";

// "Shown text|pattern" as a Qt name filter "Shown text (pattern)"; a dialog that hides the filter
// details then shows exactly the shown text.
QString qtNameFilter(const QString& filter);

struct FileChoice {
    bool confirmed = false;
    QString fileName; // the full path the user chose, when confirmed
};

// The modal boxes the file buttons show. The file commands remember each dialog's last name and the
// buttons hand it back, so a dialog opens on the file last chosen in it.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual FileChoice openSequence(const QString& lastFileName) = 0;
    virtual FileChoice saveSequence(const QString& lastFileName) = 0;
    // The platform's error box: error icon, `title` as its caption.
    virtual void showError(const QString& title, const QString& text) = 0;
};

} // namespace vorlen

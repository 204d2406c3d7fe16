/*
 * Shows Qt's file dialogs and message box for the file buttons. Each request builds a fresh dialog
 * from the shared settings, adds what is particular to opening or saving, runs it modally and
 * reduces the outcome to a FileChoice. Nothing is kept between calls; the last name comes from the
 * caller.
 */
#include "QtFileDialogs.h"

#include <QMessageBox>

namespace vorlen {

namespace {

std::unique_ptr<QFileDialog> makeDialog(QWidget* parent, const char* objectName, const char* filter,
                                        const QString& lastFileName) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setObjectName(QString::fromLatin1(objectName));
    // A typed name need not exist: opening it then reports the file that cannot be opened.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(qtNameFilter(QString::fromUtf8(filter)));
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // Added only to a name without an extension: "a" comes back as "a.vrl".
    dialog->setDefaultSuffix(QString::fromLatin1(kDefaultSuffix));
    // A full path also moves the dialog to that file's folder; without one it opens where Qt would
    // by default.
    if (!lastFileName.isEmpty())
        dialog->selectFile(lastFileName);
    return dialog;
}

FileChoice run(QFileDialog& dialog) {
    // Blocks in an event loop of its own until the dialog closes. A cancel gives an empty choice
    // with confirmed false.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {true, dialog.selectedFiles().constFirst()};
}

} // namespace

std::unique_ptr<QFileDialog> QtFileDialogs::makeOpenDialog(QWidget* parent, const QString& lastFileName) {
    auto dialog = makeDialog(parent, "OpenDialog1", kOpenFilter, lastFileName);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

std::unique_ptr<QFileDialog> QtFileDialogs::makeSaveDialog(QWidget* parent, const QString& lastFileName) {
    auto dialog = makeDialog(parent, "SaveDialog1", kSaveFilter, lastFileName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

FileChoice QtFileDialogs::openSequence(const QString& lastFileName) {
    // The temporary dialog lives until the end of this statement, so it outlasts run() and is
    // deleted before the caller gets the choice.
    return run(*makeOpenDialog(parent_, lastFileName));
}

FileChoice QtFileDialogs::saveSequence(const QString& lastFileName) {
    return run(*makeSaveDialog(parent_, lastFileName));
}

void QtFileDialogs::showError(const QString& title, const QString& text) {
    QMessageBox::critical(parent_, title, text);
}

} // namespace vorlen

#pragma once
// Answers a shown file dialog as a user does: the answer typed into its name field, then accepted.
// selectFile() is no answer once the dialog is shown: its focused name field keeps what it holds,
// and accept() then answers with the folder the dialog shows, or the dialog stays open.

#include <QFileDialog>
#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// False, with a test failure and the dialog rejected, when `dialog` (named `what` in the failure)
// has no name field.
inline bool typeIntoFileDialog(QFileDialog* dialog, const QString& answer, const char* what)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        ADD_FAILURE() << what << " has no file name field";
        dialog->reject();
        return false;
    }
    name->setText(answer);
    static_cast<QDialog*>(dialog)->accept();  // protected in QFileDialog, public in QDialog
    return true;
}

} // namespace testsupport

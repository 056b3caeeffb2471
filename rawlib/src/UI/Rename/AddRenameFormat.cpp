/*
 * Sets up the format dialog from its form and renews its texts on demand.
 */
#include "UI/Rename/AddRenameFormat.h"

namespace {
Qt::WindowFlags withDialogType(Qt::WindowFlags flags)
{
    return (flags & Qt::WindowType_Mask) ? flags : (flags | Qt::Dialog);
}
} // namespace

AddRenameFormat::AddRenameFormat(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, withDialogType(flags))
{
    setupUi(this);
    // Comes after setupUi, which makes the dialog modal, so that the argument decides.
    setModal(modal);
    if (name)
        setObjectName(QString::fromUtf8(name));
}

void AddRenameFormat::languageChange()
{
    retranslateUi(this);
}

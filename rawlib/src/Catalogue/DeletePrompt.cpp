// The delete prompt and its two remembered choices.
#include "Catalogue/DeletePrompt.h"

#include "Globals/Globals.h"

#include <QIcon>
#include <QPixmap>

const char* const DeletePrompt::kSkipMastersKey = "/Dialogs/DeletePrompt/SkipMasters";
const char* const DeletePrompt::kDeleteFilesKey = "/Dialogs/DeletePrompt/DeleteFiles";

namespace {
const char* const kPicture = ":/images/KestravonPro_48.png";

QSettings* store()
{
    return globals ? &globals->settings : nullptr;
}
} // namespace

DeletePrompt::DeletePrompt(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    // The form names an unnamed dialog and makes it modal in any case; its slots are connected
    // before the stored choices are applied, so a stored skip greys "Delete files" at once.
    setupUi(this);
    lblIcon->setPixmap(QPixmap(QString::fromLatin1(kPicture)));
    setWindowIcon(QIcon(QString::fromLatin1(kPicture)));
    if (QSettings* settings = store()) {
        noMasterVersions->setChecked(settings->value(QLatin1String(kSkipMastersKey), false).toBool());
        deleteFiles->setChecked(settings->value(QLatin1String(kDeleteFilesKey), false).toBool());
    }
}

void DeletePrompt::languageChange()
{
    retranslateUi(this);
}

void DeletePrompt::on_buttonBox_accepted()
{
    if (QSettings* settings = store()) {
        settings->setValue(QLatin1String(kSkipMastersKey), noMasterVersions->isChecked());
        settings->setValue(QLatin1String(kDeleteFilesKey), deleteFiles->isChecked());
    }
}

void DeletePrompt::on_noMasterVersions_toggled(bool on)
{
    deleteFiles->setEnabled(!on);
}

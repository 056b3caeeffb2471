// The catalogue tree's "Remap Paths" entry opens the remapping dialog modally.
#include "UI/Dialogs/CatalogPathRemapDialog.h"
#include "UI/Trees/CatalogTreeServices.h"

void CatalogTreeServices::runPathRemapDialog(DbIndex db, QWidget* parent)
{
    CatalogPathRemapDialog dialog(db, parent, nullptr, true, Qt::WindowFlags());
    dialog.exec();
}

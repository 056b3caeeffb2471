// The catalogue tree's "Remap Paths" entry opens the remapping dialog modally.
#include "CatalogPathRemapDialog.h"
#include "CatalogTreeServices.h"

void CatalogTreeServices::runPathRemapDialog(DbIndex db, QWidget* parent)
{
    CatalogPathRemapDialog dialog(db, parent, nullptr, true, Qt::WindowFlags());
    dialog.exec();
}

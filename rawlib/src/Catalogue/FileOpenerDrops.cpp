// Files dropped on a widget go to a file opener that adds them to "Opened Files". Alone in its
// file, so that a test program can give its own.
#include "Catalogue/CFileOpener.h"
#include "Utilities/Widgets/DragDropUtils.h"

// The opener deletes itself when it is done.
void DragDropUtils::openFiles(const QStringList& paths)
{
    new CFileOpener(paths, false);
}

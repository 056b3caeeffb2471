// Alone in its file: tests give their own answer.
#include "CommandServices.h"
#include "DirectoryView.h"

bool CommandServices::isFolderTree(QWidget* view) { return qobject_cast<DirectoryView*>(view) != nullptr; }

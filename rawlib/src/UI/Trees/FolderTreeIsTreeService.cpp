// Alone in its file: tests give their own answer.
#include "Commands/CommandServices.h"
#include "UI/Trees/DirectoryView.h"

bool CommandServices::isFolderTree(QWidget* view) { return qobject_cast<DirectoryView*>(view) != nullptr; }

#pragma once
// What the editor actions ask of subsystems built elsewhere. Each hook is defined beside what it
// reaches: the preferences dialog in UI/Preferences/PreferencesDialog.cpp, the queueing in
// ExternalEditorQueueing.cpp.

#include "Catalogue/DbID.h"

#include <QList>
#include <QStringList>

class BatchQueue;
class QWidget;

namespace GlobalsServices {
// Runs the preferences dialog modally, parented to `parent`, switched to `pane` (12 is the page
// "External Editor").
void runPreferencesDialog(QWidget* parent, int pane);
// Sends versions to a batch queue as the queue list does (BatchQueueWidget::staticQueueItems).
void sendToBatchQueue(const QStringList& files, const QList<HID>& ids, BatchQueue* queue, bool interactive);
}

// The thumbnail view's items and their lock, alone in their file: it reaches no view code.
#include "Asset/ThumbViewServices.h"
#include "UI/Organize/ThumbView.h"

QMutex* ThumbViewServices::itemLock(ThumbView* view) { return &view->m_itemLock; }
const QMap<HID, ThumbItem*>& ThumbViewServices::items(ThumbView* view) { return view->m_items; }

// Cancellation sources; see CancellationSource.h.

#include "Utilities/Image/CancellationSource.h"

#include "Utilities/BError.h"
#include "Tasks/TmTask.h"

void CancellationSource::throwIfCancelled(QString, int) const {}
bool CancellationSource::isCancelled() const { return false; }

bool RawDecompressionCancelled::isCancelled() const
{
    // Read without a lock: a stale value only delays the cancellation to the next poll.
    return m_task && m_task->priority() < 0;
}

void RawDecompressionCancelled::throwIfCancelled(QString file, int line) const
{
    if (!isCancelled())
        return;
    throw BError(QStringLiteral("decompressRawData cancelled"), IBError::Cancelled,
                 file.isEmpty() ? QStringLiteral("src/Utilities/Image/CancellationSource") : file,
                 line < 0 ? 31 : line);
}

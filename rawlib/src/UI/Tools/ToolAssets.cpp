/*
 * Stateless helpers: a blocking wait on one asset, a step lookup that answers -1 without pipe or
 * filter, and change marks set by name.
 */
#include "UI/Tools/ToolAssets.h"

#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"

namespace ToolAssets {

bool waitFor(Asset* asset)
{
    if (!asset)
        return false;
    // Stays recorded as the asset's user until the wait has returned.
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user) == 0;
}

int stepOf(const QString& name)
{
    Pipe* pipe = Pipe::instance();
    return pipe && pipe->hasFilter(name) ? pipe->filter(name)->step() : -1;
}

void markChanged(OptionList* list, bool hasSettings)
{
    list->setBool(QStringLiteral("optionchanged"), 0, true);
    if (hasSettings)
        list->setBool(QStringLiteral("hasSettings"), 0, true);
}

} // namespace ToolAssets

/*
 * Owns an ordered chain of filters and keeps a name map beside it for lookup. addFilter puts a
 * filter in both containers but does not renumber: steps are assigned by numberSteps, which has to
 * run again once an insertion has moved filters along.
 */
#include "Pipe/ImagePipeline.h"

#include "Pipe/PipeFilter.h"

#include <QDebug>

ImagePipeline::ImagePipeline() = default;

ImagePipeline::~ImagePipeline() { qDeleteAll(m_filters); }

PipeFilter* ImagePipeline::filter(const QString& name) const
{
    PipeFilter* f = m_byName.value(name, nullptr);
    if (!f)
        qFatal("Attempt to get a filter by a non-existing name: %s", qPrintable(name));
    return f;
}

PipeFilter* ImagePipeline::filterAt(int step) const
{
    return step >= 0 && step < m_filters.size() ? m_filters.at(step) : nullptr;
}

bool ImagePipeline::addFilter(PipeFilter* filter, Placement placement, const QString& step)
{
    if (!filter)
        return false;
    int at;
    switch (placement) {
    case First:
        at = 0;
        break;
    case Last:
        at = m_filters.size();
        break;
    case Before:
    case After: {
        at = -1;
        for (int i = 0; i < m_filters.size(); ++i)
            if (m_filters.at(i)->name() == step) {
                // With the named filter at index 2, Before inserts at 2 and pushes it to 3, while
                // After inserts at 3.
                at = placement == Before ? i : i + 1;
                break;
            }
        if (at < 0)
            return false;
        break;
    }
    default:
        return false;
    }
    const QString name = filter->name();
    // Tested before either container changes, so a refused filter leaves the list and the map in
    // agreement.
    if (m_byName.contains(name)) {
        qWarning("Filter name collision");
        return false;
    }
    m_filters.insert(at, filter);
    m_byName.insert(name, filter);
    m_count = m_filters.size();
    m_lastIndex = m_count - 1;
    return true;
}

void ImagePipeline::setFilterStep(PipeFilter* filter, int step)
{
    if (filter)
        filter->m_step = step;
}

void ImagePipeline::numberSteps()
{
    for (int i = 0; i < m_filters.size(); ++i)
        setFilterStep(m_filters.at(i), i);
}

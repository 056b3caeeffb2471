#pragma once
// An ordered list of pipe filters, indexed also by name. A filter's step is its position in the
// list; a tile stack over the pipe keeps its per-step state by that index.

#include <QList>
#include <QMap>
#include <QString>

class PipeFilter;

class ImagePipeline
{
public:
    enum Placement { First = 0, Last = 1, Before = 2, After = 3 };

    ImagePipeline();
    ImagePipeline(const ImagePipeline&) = delete;
    ImagePipeline& operator=(const ImagePipeline&) = delete;
    virtual ~ImagePipeline();

    // The filter registered under `name`; a name the pipe lacks ends the process (callers that
    // are not sure test `hasFilter` or `nameIndex` first).
    PipeFilter* filter(const QString& name) const;
    bool hasFilter(const QString& name) const { return m_byName.contains(name); }
    const QMap<QString, PipeFilter*>& nameIndex() const { return m_byName; }
    const QList<PipeFilter*>& filters() const { return m_filters; }
    PipeFilter* filterAt(int step) const;

    // Takes the filter on success. Before and After place it next to the first filter named
    // `step`. False, with the pipe unchanged and the filter still the caller's, for an unknown
    // placement or step name, or a name the pipe already holds.
    bool addFilter(PipeFilter* filter, Placement placement, const QString& step = QString());
    static void setFilterStep(PipeFilter* filter, int step);
    // Gives every filter its position as its step.
    void numberSteps();

    int filterCount() const { return m_count; }
    int lastIndex() const { return m_lastIndex; }

private:
    QList<PipeFilter*> m_filters;
    QMap<QString, PipeFilter*> m_byName;
    int m_count = 0;
    int m_lastIndex = -1;
};

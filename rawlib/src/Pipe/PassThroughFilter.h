#pragma once
// A step that never runs: it holds a filter's place (and step number) in a pipe until the
// filter itself is built.

#include "Pipe/PipeFilter.h"

class PassThroughFilter : public PipeFilter
{
public:
    explicit PassThroughFilter(const QString& name) : m_name(name) {}
    QString name() const override { return m_name; }
    bool needsToRun(const ProcessingSettings&, const PipeSettings&) override { return false; }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile&) override {}

private:
    QString m_name;
};

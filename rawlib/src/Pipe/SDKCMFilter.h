#pragma once
// The last colour step: linear working RGB into the working space the main layer's
// `workingspace` names, for the images the exported interface delivers.

#include "Utilities/BString.h"
#include "Pipe/PipeFilter.h"

class OptionList;

class SDKCMFilter : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("SDKCMFilter"); }
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
    bool readsOnlyItsInput() const override { return true; }

    // The profile the main pipe's tiles are in after this step for these settings: the working
    // space it converts to, or the linear working space when it does not run.
    static BString outputProfile(const ProcessingSettings& ps);
    // The same from the main layer's option list (null: the linear working space).
    static BString outputProfile(const OptionList* mainOptions);
};

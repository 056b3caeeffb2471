#pragma once
// Plug-in data: results a plug-in computes from a whole image outside the tile run, and the
// common base of everything a plug-in may name as a prerequisite. Part of the plug-in kit: the
// order of the virtual operations is fixed.

#include <QList>
#include <QString>
#include <QVector>

class PluginImageSettings_0;
class PluginPipeSettings_0;
class PluginOptionList_0;

class PluginDependency
{
public:
    virtual ~PluginDependency() {}
};

class PluginData_0 : public PluginDependency
{
public:
    ~PluginData_0() override {}
    virtual QList<PluginDependency*> prerequisites(const PluginImageSettings_0& options,
                                                   const PluginPipeSettings_0& pipe) const = 0;
    // 1: complete; 2: run again from the start (prerequisites are asked for again); else failed.
    virtual int run(const PluginImageSettings_0& options, const PluginPipeSettings_0& pipe) = 0;
    // The computation is scheduled on the I/O resource.
    virtual bool requiresDisk() const = 0;
    // The step the data depends on; invalidating processing there or earlier discards it.
    virtual QString filterName() const = 0;
};
typedef PluginData_0 PluginData;

// "DorrinBuiltin:histogram_<step>": the histogram of the image after a pipe step.
class HistogramData : public PluginData_0
{
public:
    virtual const QVector<unsigned int>& redBins() const = 0;
    virtual const QVector<unsigned int>& greenBins() const = 0;
    virtual const QVector<unsigned int>& blueBins() const = 0;
    virtual const QVector<unsigned int>& lumaBins() const = 0;
    virtual unsigned int totalSamples() const = 0;
    virtual unsigned int maxRed() const = 0;
    virtual unsigned int maxGreen() const = 0;
    virtual unsigned int maxBlue() const = 0;
    virtual unsigned int maxLuma() const = 0;
    virtual unsigned short minRedValue() const = 0;
    virtual unsigned short minGreenValue() const = 0;
    virtual unsigned short minBlueValue() const = 0;
    virtual unsigned short minLumaValue() const = 0;
    virtual unsigned short maxRedValue() const = 0;
    virtual unsigned short maxGreenValue() const = 0;
    virtual unsigned short maxBlueValue() const = 0;
    virtual unsigned short maxLumaValue() const = 0;
};

// "DorrinBuiltin:exiflist": the image file's EXIF, IPTC and GPS values (owner 0).
class ExifData : public PluginData_0
{
public:
    virtual const PluginOptionList_0* exif() const = 0;
};

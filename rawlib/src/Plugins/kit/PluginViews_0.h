#pragma once
// The views through which plug-ins see option lists, image settings, pipe settings, tiles and
// image buffers. The library creates, hands out and deletes every view; a plug-in never keeps
// one beyond the call that gave it. Part of the plug-in kit: the order of operations is fixed.

#include "Plugins/kit/PluginData_0.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QVariant>

class PluginImage_0;

// Options are addressed by (id, owner): owner 0 is the library, a plug-in's is its group id.
class PluginOptionList_0
{
public:
    virtual ~PluginOptionList_0() {}
    virtual int getInt(int id, int owner, bool& found) const = 0;
    virtual double getDouble(int id, int owner, bool& found) const = 0;
    virtual bool getBool(int id, int owner, bool& found) const = 0;
    virtual QString getString(int id, int owner, bool& found) const = 0;
    virtual QVariant getVariant(int id, int owner, bool& found) const = 0;
    virtual QString getDescription(int id, int owner, bool& found) const = 0;
    virtual bool setInt(int id, int owner, int value) = 0;
    virtual bool setDouble(int id, int owner, double value) = 0;
    virtual bool setBool(int id, int owner, bool value) = 0;
    virtual bool setString(int id, int owner, QString value) = 0;
    virtual bool setVariant(int id, int owner, QVariant value) = 0;
    virtual bool clear(int id, int owner) = 0;
    virtual bool contains(int id, int owner) = 0;
};
typedef PluginOptionList_0 PluginOptionList;

class PluginImageSettings_0
{
public:
    virtual ~PluginImageSettings_0() {}
    virtual int count() const = 0;
    virtual PluginOptionList_0* options(int layer) const = 0;
    virtual int currentLayer() const = 0;
};
typedef PluginImageSettings_0 PluginImageSettings;

class PluginTile_0 : public PluginDependency
{
public:
    ~PluginTile_0() override {}
    virtual int col() = 0;
    virtual int row() = 0;
    virtual int x() = 0;
    virtual int y() = 0;
    virtual int step() = 0;
    virtual QSize activeSize() = 0;
    virtual PluginImage_0* image() = 0;
    virtual PluginImage_0* tmpImage() = 0;
    virtual PluginImage_0* originalImage() = 0;
    virtual PluginImage_0* alphaImage(int layer) = 0;
    virtual bool needsBlending() = 0;
    virtual void setNeedsBlending(bool value) = 0;
};

// step: a pipe step number; mip -1: the pipe settings' own mip level.
class PluginPipeSettings_0
{
public:
    virtual ~PluginPipeSettings_0() {}
    virtual int fileType() const = 0;
    virtual int mip() const = 0;
    virtual QSize size(int step, int mip) const = 0;
    virtual QTransform transform(int step, int mip) const = 0;
    virtual QSize tileSize() const = 0;
    virtual int tilePad() const = 0;
    virtual int paddedWidth() const = 0;
    virtual int paddedHeight() const = 0;
    virtual PluginData_0* dependency(const QString& name) const = 0;
    virtual PluginTile_0* tileAt(int column, int row, int step, int mip) const = 0;
    virtual PluginTile_0* tileAtXY(int x, int y, int step, int mip) const = 0;
    virtual QList<PluginDependency*> tilesIn(const QRect& rect, int step, int mip) const = 0;
    virtual bool crop() const = 0;
    virtual QString versionName() const = 0;
};

class PluginImage_0
{
public:
    virtual ~PluginImage_0() {}
    virtual unsigned char* data8() = 0;
    virtual unsigned short* data16() = 0;
    virtual int width() = 0;
    virtual int height() = 0;
    virtual int paddedWidth() = 0;
    virtual int paddedHeight() = 0;
    virtual int pad() = 0;
    virtual int bytesPerChannel() = 0;
    virtual int numChannels() = 0;
    virtual bool planer() = 0;
    virtual int rowBytes() = 0;
    virtual int planeBytes() = 0;
    virtual int rowWords() = 0;
    virtual int planeWords() = 0;
    virtual int nextPixel() = 0;
    virtual int nextPixel16() = 0;
    virtual unsigned char* scanLine(int row) = 0;
    virtual unsigned short* scanLine16(int row) = 0;
    virtual float* scanLineF32(int row) = 0;
    virtual bool copy(PluginImage_0* source) = 0;
};

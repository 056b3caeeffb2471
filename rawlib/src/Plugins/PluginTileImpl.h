#pragma once
// The plug-in view of one pipe tile; the tile makes it on first demand and keeps it.

#include "Plugins/kit/PluginViews_0.h"

class StackTile;

class PluginTileImpl : public PluginTile_0
{
public:
    explicit PluginTileImpl(StackTile* tile) : m_tile(tile) {}

    int col() override;
    int row() override;
    int x() override;
    int y() override;
    int step() override;
    QSize activeSize() override;
    PluginImage_0* image() override;
    PluginImage_0* tmpImage() override;
    PluginImage_0* originalImage() override;
    PluginImage_0* alphaImage(int layer) override;
    bool needsBlending() override;
    void setNeedsBlending(bool value) override;

    StackTile* tile() const { return m_tile; }

private:
    StackTile* m_tile;
};

#pragma once
// Tone curves per settings layer: a master curve over all three channels after one curve per
// channel. Each curve becomes a 65536-entry table, kept on the version per layer and rebuilt
// only when the version marks it dirty after a change of the curve options.

#include "Pipe/LayerFilter.h"

#include <cstdint>

class OptionList;

class CurvesFilter : public LayerFilter
{
public:
    static constexpr int kTableEntries = 65536;

    QString name() const override { return QStringLiteral("Curves"); }
    bool isSlow(const ProcessingSettings&, const PipeSettings&) override { return false; }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return false; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize& in) override { return in; }
    bool needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                         SettingsLayer* layer) const override;
    void runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                  SettingsLayer* layer) const override;

    // Writes the four tables of a layer's options (master, then channels 0..2) into `tables`
    // (4 x 65536 entries). A curve that cannot be fitted (no points, x not increasing, more
    // points than the spline holds) becomes the identity.
    static void buildTables(const OptionList* options, uint16_t* tables);
};

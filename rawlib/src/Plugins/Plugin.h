#pragma once
// One loaded plug-in of the old kind: its interface block (handed to every call it gets), its
// stage-query function and its pipe routines by stage, and the record a pipe routine receives.

#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>

// The function tables a plug-in calls back through; their contents come with the plug-in hosting.
struct DorrinPluginData
{
    void* tables[16] = {};
};

// Handed to a plug-in's pipe routine for each tile and layer: 336 bytes, little-endian, every byte
// zero unless set. The pointers are opaque handles for the callback tables.
struct BPluginPipeData
{
    void* tile;            // the StackTile being processed
    void* alphaImage;      // the layer's alpha image, null when the tile has none
    void* tempImage;       // the tile's temp image
    void* mainLayerImage;  // the tile as it entered the filter, when the plug-in asked for it
    void* mainOptions;     // option list of the main layer
    void* layerOptions;    // option list of this layer
    int32_t layerPosition;
    int32_t layerCount;
    int32_t stage;
    int32_t mip;
    uint8_t usesTempImage; // set by the routine: the layer's result is in the temp image
    uint8_t reserved0[3];
    int32_t width;         // full-resolution size of the image entering the filter
    int32_t height;
    uint8_t crop;          // the pipe's crop flag
    uint8_t reserved1[259];
};
static_assert(sizeof(BPluginPipeData) == 336, "the plug-in pipe record is 336 bytes");
static_assert(offsetof(BPluginPipeData, alphaImage) == 8 && offsetof(BPluginPipeData, tempImage) == 16 &&
                  offsetof(BPluginPipeData, mainLayerImage) == 24 && offsetof(BPluginPipeData, mainOptions) == 32 &&
                  offsetof(BPluginPipeData, layerOptions) == 40 && offsetof(BPluginPipeData, layerPosition) == 48 &&
                  offsetof(BPluginPipeData, layerCount) == 52 && offsetof(BPluginPipeData, stage) == 56 &&
                  offsetof(BPluginPipeData, mip) == 60 && offsetof(BPluginPipeData, usesTempImage) == 64 &&
                  offsetof(BPluginPipeData, width) == 68 && offsetof(BPluginPipeData, height) == 72 &&
                  offsetof(BPluginPipeData, crop) == 76,
              "the plug-in pipe record's offsets are fixed");

extern "C" {
typedef bool (*PluginStageQuery)(DorrinPluginData* plugin, BPluginPipeData* data, int* wantsMainLayerCopy);
typedef int (*PluginPipeRoutine)(DorrinPluginData* plugin, BPluginPipeData* data);
// Ignored for a null plug-in or a stage above 650; replaces the stage's routine and priority.
void BRegisterPipeRoutines(long pluginData, PluginPipeRoutine routine, int stage, int priority);
}

class Plugin
{
public:
    static constexpr int kLastStage = 650;

    explicit Plugin(const QString& name = QString()) : registeredName(name) {}
    // The name the plug-in registered, empty if none.
    QString name() const { return registeredName; }

    DorrinPluginData data; // first: the plug-in's calls get this block's address
    PluginStageQuery stageQuery = nullptr;
    QMap<int, int> stagePriorities;
    QMap<int, PluginPipeRoutine> pipeRoutines;
    QString registeredName;
};

#pragma once
// One loaded plug-in of the old kind: its interface record (handed to every call it gets), its
// stage-query function and its pipe routines by stage.

#include "DorrinPluginData.h"

#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>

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

    DorrinPluginData data{}; // first: the plug-in's calls get this block's address
    PluginStageQuery stageQuery = nullptr;
    QMap<int, int> stagePriorities;
    QMap<int, PluginPipeRoutine> pipeRoutines;
    QString registeredName;
};

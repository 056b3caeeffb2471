#pragma once
// One loaded plug-in of the old kind: its interface record (handed to every call it gets; the
// tables point into the library), then what only the library reads: the callbacks it registered,
// its pipe routines and their priorities by stage, and its library.

#include "Plugins/kit/DorrinPluginData.h"

#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>

class PluginLibrary;

extern "C" {
typedef bool (*PluginStageQuery)(DorrinPluginData* plugin, BPluginPipeData* data, int* wantsMainLayerCopy);
typedef int (*PluginPipeRoutine)(DorrinPluginData* plugin, BPluginPipeData* data);
}

class Plugin
{
public:
    static constexpr int kLastStage = 650;
    static constexpr int kVersion = 7;

    // The record as a plug-in gets it: its own address as handle, version 7, size 3192, two new
    // empty strings, the folders and the nine tables.
    explicit Plugin(PluginLibrary* owner);
    // A record without tables, named for the pipe's key (the stage wrapper's tests).
    explicit Plugin(const QString& name = QString()) : registeredName(name) {}
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // The name the plug-in registered, empty if none.
    QString name() const;
    QString group() const;
    // Frees the name and group strings.
    void cleanup();

    DorrinPluginData data{}; // first: the plug-in's calls get this block's address
    PluginStageQuery stageQuery = nullptr;
    BOptionCallback optionAboutToChange = nullptr;
    BOptionCallback doDependencies = nullptr;
    BOptionsInitCallback optionsInit = nullptr;
    BOptionCallback hotnessChanged = nullptr;
    BOptionCallback settingsChanged = nullptr;
    QMap<int, int> stagePriorities;
    QMap<int, PluginPipeRoutine> pipeRoutines;
    PluginLibrary* owner = nullptr;
    QString registeredName;
};

// The fill functions of the tables.
void initBUtilityFunctions(BUtilityFunctions& table);
void initBStringFunctions(BStringFunctions& table);
void initBImageFunctions(BImageFunctions& table);
void initBTileFunctions(BTileFunctions& table);
void initRegistrationFunctions(BRegistrationFunctions& table);
void initBMemoryFunctions(BMemoryFunctions& table);
void initBOptionsFunctions(BOptionsFunctions& table);
void initBComboBoxFunctions(BComboBoxFunctions& table);
void initBSettingsWidgetFunctions(BSettingsWidgetFunctions& table);
void initBAddOptionFunctions(BAddOptionFunctions& table);

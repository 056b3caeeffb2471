#pragma once
// The counters the kit's test plug-in keeps (the same layout as in kit_test_plugin.cpp).
#include <QAtomicInt>

class PluginHub_0;
class QWidget;

struct KitTestState
{
    QAtomicInt tileRuns;
    QAtomicInt layerRuns;
    QAtomicInt dataRuns;
    QAtomicInt filtersAdded;
    int groupId = -1;
    int number = -1;
    bool optionAdded = false;
    PluginHub_0* hub = nullptr;
    QAtomicInt toolWidgets;
    QWidget* toolWidget = nullptr;
};

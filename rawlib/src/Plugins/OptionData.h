#pragma once
// What a function-table plug-in is told of a settings change: the layer, its options as passed,
// as they stand in the version's settings, and the base layer's options.

#include <QString>

class OptionList;

struct OptionData
{
    int layerId = 0;
    OptionList* passed = nullptr;
    OptionList* current = nullptr;
    OptionList* base = nullptr;
    void* reserved = nullptr;
    QString text;
};

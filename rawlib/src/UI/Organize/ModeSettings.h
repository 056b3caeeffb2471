#pragma once
// One record per view mode of the organize window (eight, held by the globals): the window
// size, the inner splitter's layout code, the panels' priorities and hidden flags and the two
// splitters' sizes; with the built-in defaults and the stored form "/UberWindow/layoutN".

#include <QList>
#include <QSize>

class ModeSettings
{
public:
    static constexpr int kModeCount = 8;

    // The defaults of a mode (any other number gets the fallback record).
    void loadDefaultConfig(int mode);
    // Fills the globals' table from the settings store; a missing, short or foreign record
    // gets its mode's defaults.
    static void loadAllModes();
    // Writes the globals' table; always two values per size list, as loadAllModes reads them.
    static void saveAllModes();
    // The same over a table of eight given here.
    static void loadAllModes(ModeSettings* table);
    static void saveAllModes(const ModeSettings* table);

    int mode = 0;
    int layout = 0;
    int spare = 0;
    QSize windowSize;
    QList<int> outerSizes;
    QList<int> innerSizes;
    int priority[2] = {0, 0};
    bool hidden[2] = {false, false};
};

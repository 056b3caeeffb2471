#pragma once
// What the metadata model reads of the library's globals.

#include <QString>

class BModulator;

// The process-wide converter of Globals; the option model's shared one while no Globals exists
// (the tables of both are the same).
BModulator& metadataConverter();
// The QDateTime format of catalogue dates shown to users.
QString metadataDateFormat();

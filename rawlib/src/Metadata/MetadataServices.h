#pragma once
// What the metadata model reads of the library's globals.

#include <QString>

class BModulator;

// The process-wide converter of Globals; the option model's shared one while no Globals exists
// (the tables of both are the same).
BModulator& metadataConverter();
// The QDateTime format of catalogue dates shown to users.
QString metadataDateFormat();

// A user-visible text through the translation of context "QObject".
QString translated(const char* text);

// Colour label names by option value (0 is no label).
extern const char* const kColourLabelNames[6];
// A language alternative held as "x-default|text" without its language tag; a first part that is no
// tag (such as "en" or "Notes") keeps the text whole. With the flag, a text that is only a tag
// ("en-US") is an empty alternative.
QString withoutLanguageTag(const QString& value, bool bareTagIsEmpty = false);

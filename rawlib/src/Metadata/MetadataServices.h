#pragma once
// What the metadata model reads of the library's globals.

#include <QString>

class BModulator;
class QRegularExpression;

// The process-wide converter of Globals; the option model's shared one while no Globals exists
// (the tables of both are the same).
BModulator& metadataConverter();
// The QDateTime format of catalogue dates shown to users.
QString metadataDateFormat();

// A user-visible text through the translation of context "QObject".
QString translated(const char* text);

// Colour label names by option value (0 is no label).
extern const char* const kColourLabelNames[6];
// Patterns the metadata code matches from any thread. Each is compiled once for the process and
// shared: matching through a const QRegularExpression keeps no state, where a QRegExp made per call
// goes through Qt's global pattern cache (a lock inside Qt that the thread checker cannot see).
enum class MetadataPattern {
    DateTime,               // a date, its time, fraction, offset and "Z" as captures 1, 3, 4, 5 and 6
    LanguageTag,            // a whole language tag such as "en-US"
    FileNameForbidden,      // a character a file name may not hold
    DirectoryNameForbidden, // a character a folder path may not hold (slashes name nested folders)
};
const QRegularExpression& compiledPattern(MetadataPattern which);

// A language alternative held as "x-default|text" without its language tag; a first part that is no
// tag (such as "en" or "Notes") keeps the text whole. With the flag, a text that is only a tag
// ("en-US") is an empty alternative.
QString withoutLanguageTag(const QString& value, bool bareTagIsEmpty = false);

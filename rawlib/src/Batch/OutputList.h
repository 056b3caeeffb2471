#pragma once
// The output records a queue and each of its queued items own, the EXIF export record, and the
// one-line-per-field debug text of records.

#include "Asset/OutputFormat.h"

#include <QDebug>
#include <QList>

class ExifOutputFormat : public OutputFormat
{
public:
    ExifOutputFormat() = default;
    ExifOutputFormat(const ExifOutputFormat& other) = default;
    ExifOutputFormat& operator=(const ExifOutputFormat& other) = default;
    types getType() const override { return exif; }
    ~ExifOutputFormat() override = default;

    bool headers = false;
    int exifformat = 0;
};

// Owns its records: destroying the list deletes every non-null one, front to back.
class OutputList : public QList<OutputFormat*>
{
public:
    OutputList() = default;
    OutputList(const OutputList&) = delete;
    OutputList& operator=(const OutputList&) = delete;
    ~OutputList();

    // A copy of `record` of its own kind; null for a record of no kind (code 0 or unknown).
    static OutputFormat* copyOf(const OutputFormat* record);
};

QDebug operator<<(QDebug d, OutputFormat& record);
QDebug operator<<(QDebug d, FileOutputFormat& record);
QDebug operator<<(QDebug d, GalleryOutputFormat& record);
QDebug operator<<(QDebug d, CopyOutputFormat& record);
QDebug operator<<(QDebug d, ExifOutputFormat& record);

namespace OutputText {
// One "label value\n" line each: texts in double quotes, flags as words, numbers in decimal.
void line(QDebug& d, const char* label, const QString& text);
void line(QDebug& d, const char* label, bool flag);
void line(QDebug& d, const char* label, int number);
// The lines a queue shows for one of its records: those its kind adds, the base lines for a
// record of no kind.
void record(QDebug& d, OutputFormat* record);
}

#pragma once
// The metadata option list of the image reader: the TIFF, EXIF, GPS and IPTC fields of one image
// as options over one shared table of metadata fields.

#include "BaseOptionList.h"

class ExifList : public BaseOptionList {
public:
    // An empty list over the metadata field table.
    ExifList();
    ~ExifList() override;
    OptionTable* table() const override { return s_table; }
    OptionTable* constTable() const override { return s_table; }

    // The metadata field table; filled once at start-up and shared by every list.
    static inline OptionTable* s_table = nullptr;
};

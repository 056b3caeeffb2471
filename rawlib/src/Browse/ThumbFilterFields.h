#pragma once
// What the filter bar lets through: one bit per accepted star rating (bits 1-6, ratings 0-5),
// colour label (bits 7-12, labels 0-5) and flag (bits 13-15, flags 0-2); whether the kinds must
// all hold or any one of them; whether selected rows always stay visible. A kind with no bit or
// with all its bits set imposes nothing.

#include <QMetaType>

struct FilterSpec {
    unsigned int mask = 0;
    bool matchAny = false;
    bool includeSelected = true;

    bool operator==(const FilterSpec& o) const
    {
        return mask == o.mask && matchAny == o.matchAny && includeSelected == o.includeSelected;
    }
    bool operator!=(const FilterSpec& o) const { return !(*this == o); }
};
Q_DECLARE_METATYPE(FilterSpec)

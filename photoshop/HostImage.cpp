/*
 * One test chooses between the record's own fields and the 32-bit ones in its big-document data,
 * for readers and setters alike, so a rectangle is read back from the place it was written. The
 * 16-bit sample conversion takes its extent from those same rectangles and the record's plane
 * range. Only the coordinate test and the two Tweak functions accept a null record.
 */
#include "HostImage.h"

namespace psplugin {

using namespace pshost;

bool uses32BitCoordinates(const FilterRecord* record)
{
    return record && record->bigDocumentData && record->bigDocumentData->PluginUsing32BitCoordinates;
}

VPoint imageSize(const FilterRecord* record)
{
    if (uses32BitCoordinates(record))
        return record->bigDocumentData->imageSize32;
    return VPoint{record->imageSize.v, record->imageSize.h};
}

VRect inRect(const FilterRecord* record)
{
    return uses32BitCoordinates(record) ? record->bigDocumentData->inRect32 : record->inRect;
}

VRect outRect(const FilterRecord* record)
{
    return uses32BitCoordinates(record) ? record->bigDocumentData->outRect32 : record->outRect;
}

void setInRect(FilterRecord* record, const VRect& r)
{
    if (uses32BitCoordinates(record))
        record->bigDocumentData->inRect32 = r;
    else
        record->inRect = r;
}

void setOutRect(FilterRecord* record, const VRect& r)
{
    if (uses32BitCoordinates(record))
        record->bigDocumentData->outRect32 = r;
    else
        record->outRect = r;
}

void setMaskRect(FilterRecord* record, const VRect& r)
{
    if (uses32BitCoordinates(record))
        record->bigDocumentData->maskRect32 = r;
    else
        record->maskRect = r;
}

VRect GetWholeImageRect(const FilterRecord* record)
{
    const VPoint size = imageSize(record);
    return VRect{0, 0, size.v, size.h};
}

namespace {

template <uint16_t (*convert)(uint16_t)>
void tweak(void* data, int32_t rowBytes, const VRect& rect, int lo, int hi)
{
    if (!data)
        return;
    const int64_t width = int64_t(rect.right) - rect.left;
    // The high plane is inclusive: planes 0 to 2 give 3 interleaved samples a pixel, so a
    // rectangle 100 wide converts 300 samples a row.
    const int64_t planes = int64_t(hi) - lo + 1;
    if (width <= 0 || planes <= 0)
        return;
    const size_t count = size_t(width * planes);
    for (int64_t y = rect.top; y < rect.bottom; ++y) {
        // Rows are rowBytes apart, so bytes beyond the converted samples stay untouched.
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(data) + (y - rect.top) * int64_t(rowBytes));
        for (size_t i = 0; i < count; ++i)
            row[i] = convert(row[i]);
    }
}

}  // namespace

// Call once per buffer the host fills: a second pass would turn 16384 into 32768 and then 65535.
void TweakInData(FilterRecord* record)
{
    if (!record || record->depth != 16)
        return;
    tweak<sampleUp>(record->inData, record->inRowBytes, inRect(record), record->inLoPlane, record->inHiPlane);
}

void TweakOutData(FilterRecord* record)
{
    if (!record || record->depth != 16)
        return;
    tweak<sampleDown>(record->outData, record->outRowBytes, outRect(record), record->outLoPlane, record->outHiPlane);
}

}  // namespace psplugin

#include "ExifList.h"

ExifList::ExifList() : BaseOptionList(s_table)
{
}

ExifList::~ExifList() = default;

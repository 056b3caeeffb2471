#include "MetadataServices.h"

#include "BModulator.h"
#include "Globals.h"
#include "OptionServices.h"

BModulator& metadataConverter()
{
    if (globals && globals->modulator)
        return *globals->modulator;
    return optionValueConverter();
}

QString metadataDateFormat()
{
    if (globals && !globals->dateFormat.isEmpty())
        return globals->dateFormat;
    return QStringLiteral("yyyy-MM-dd h:mm:ss a");
}

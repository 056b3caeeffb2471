// The settings reader that the settings file loader hands its packet to. Kept in a file of its own
// so that a program can put its own reader in its place.
#include "Utilities/LegacyFiles.h"
#include "Settings/Settings.h"

namespace LegacyFilesServices {
bool importSettingsXMP(Settings* settings, TXMPMeta<XQString>& packet, const QString& path, const char* uri,
                       bool flag)
{
    return settings && settings->importXMP(packet, path, QString::fromLatin1(uri), flag);
}
}

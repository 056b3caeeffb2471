/*
 * Refuses to store anything: the target is ignored and the answer is false.
 */
#include "Asset/ProxySettingsAsset.h"

#include <QDebug>

bool ProxySettingsAsset::write(const BaseAssetPtr&)
{
    qDebug("WHHHHOO called proxysettingsasset::write");
    return false;
}

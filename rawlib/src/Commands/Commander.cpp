#include "Commander.h"

#include "VersionAsset.h"

Commander* Commander::s_instance = nullptr;

Commander* Commander::instance()
{
    if (!s_instance)
        s_instance = new Commander;
    return s_instance;
}

void Commander::setHotness(const AssetPtr<VersionAsset>& version)
{
    if (version == m_hot)
        return;
    m_hot = version;
    emit hotnessChanged(m_hot);
}

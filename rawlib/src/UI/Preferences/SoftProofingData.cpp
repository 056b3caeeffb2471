/*
 * Holds one profile path and copies it by explicit calls, as a QObject itself cannot be copied.
 */
#include "UI/Preferences/SoftProofingData.h"

SoftProofingData::SoftProofingData(QString path) : QObject(nullptr), m_profileFullPath(std::move(path)) {}

SoftProofingData::SoftProofingData(SoftProofingData const* other)
    : QObject(nullptr), m_profileFullPath(other ? other->m_profileFullPath : QString())
{
}

void SoftProofingData::copy(SoftProofingData const* other)
{
    if (other)
        m_profileFullPath = other->m_profileFullPath;
}

QString SoftProofingData::profileFileName() const
{
    // Without a slash lastIndexOf gives -1 and the whole text is returned; "/p/a.icc" gives 2, so
    // the text from 3, "a.icc".
    return m_profileFullPath.mid(m_profileFullPath.lastIndexOf(QLatin1Char('/')) + 1);
}

SoftProofingData* SoftProofingData::createSoftProofingData()
{
    return new SoftProofingData(QString());
}

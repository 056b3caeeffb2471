// Camera descriptors and reader families; see CameraDescriptor.h.

#include "CameraReader.Utils/CameraDescriptor.h"

#include <QObject>
#include <QStringList>

// Adds to the map without clearing it, and a repeated ISO keeps its last value. Fields after the
// second are ignored, and "100," stores an empty value, since empty fields are kept when
// splitting.
void fillMapFromCameraTypeString(QMap<int, QString>& map, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QStringList fields = part.split(QLatin1Char(','), Qt::KeepEmptyParts);
        // An entry without a comma carries no value: skipped.
        if (fields.size() < 2)
            continue;
        bool ok = false;
        // An ISO that isn't a number is filed under 0, so "x,5" gives 0 -> "5". As the smallest
        // non-negative key, it then answers for ISOs below the next key.
        int key = fields[0].toInt(&ok, 10);
        if (!ok)
            key = 0;
        map.insert(key, fields[1]);
    }
}

// The base descriptor knows no reader; a family that has one overrides this.
CameraReaderPlugin* CameraDescriptor::createPlugin(ICameraReaderEngine*, QString const&, QString const&)
{
    return nullptr;
}

// With keys 100, 200 and 400: 250 gives the entry of 200, 200 its own, 50 that of 100 and 800 that
// of 400. The pointer leads into the map and goes stale when the map is cleared.
const QString* CameraDescriptor::lookup(const QMap<int, QString>& map, int iso)
{
    if (map.isEmpty())
        return nullptr;
    auto it = map.upperBound(iso); // first key above iso
    if (it == map.constBegin())
        return &it.value(); // below every key: the smallest
    // Also right when upperBound() returned the end: the map isn't empty, so one step back is the
    // largest key.
    --it;
    return &it.value();
}

// Leaves name untouched when there are no profiles. An empty profile text still counts as found,
// unlike in getExposureBiasForISO().
bool CameraDescriptor::getCameraProfileNew(int iso, QString& name) const
{
    const QString* v = lookup(m_cameraProfileMap, iso);
    if (!v)
        return false;
    name = *v;
    return true;
}

CameraDescriptor* CameraDescriptor::clone() const { return new CameraDescriptor(*this); }

void CameraDescriptor::setModelName(QString const& name)
{
    m_modelName = name;
    m_modelNameUpper = name.simplified().toUpper();
}

void CameraDescriptor::setExposureBiasValues(QString text)
{
    if (text == m_exposureBiasValues)
        return;
    // The parsed map belongs to the old text, so it goes with it. Until updateIsoMaps() runs,
    // getExposureBiasForISO() finds nothing.
    m_exposureBiasValues = text;
    m_exposureBiasMap.clear();
}

void CameraDescriptor::setCameraProfiles(QString const& text)
{
    if (text == m_cameraProfiles)
        return;
    m_cameraProfiles = text;
    m_cameraProfileMap.clear();
}

// Repeating the call is harmless: the same text writes the same keys again.
void CameraDescriptor::updateIsoMaps()
{
    fillMapFromCameraTypeString(m_exposureBiasMap, m_exposureBiasValues);
    fillMapFromCameraTypeString(m_cameraProfileMap, m_cameraProfiles);
}

// With no entry or an empty one, bias keeps the caller's value; with text that isn't a number, it
// becomes 0. Both return false, so bias is meaningful only on true.
bool CameraDescriptor::getExposureBiasForISO(int iso, double& bias) const
{
    const QString* v = lookup(m_exposureBiasMap, iso);
    if (!v || v->isEmpty())
        return false;
    bool ok = false;
    bias = v->toDouble(&ok);
    if (!ok)
        bias = 0;
    return ok;
}

// ---- families ----

CameraGroupDescriptor::CameraGroupDescriptor() { setFileType(QStringLiteral("RAW")); }

CameraGroupDescriptor::CameraGroupDescriptor(QString const& qualName, QString const& maker, QString const& extension,
                                             QString const& extension1, QString const& fileFilter)
    : m_qualName(qualName)
{
    // Through the setters, so the constructor's arguments get the same trimming and upper-casing
    // as later changes.
    setMaker(maker);
    setExtension(extension);
    setExtension1(extension1);
    setFileFilter(fileFilter);
    setFileType(QStringLiteral("RAW"));
}

void CameraGroupDescriptor::setMaker(QString const& maker)
{
    m_maker = maker.trimmed();
    m_makerUpper = maker.simplified().toUpper();
}

void CameraGroupDescriptor::setExtension(QString const& v) { m_extension = v.simplified().toUpper(); }
void CameraGroupDescriptor::setExtension1(QString const& v) { m_extension1 = v.simplified().toUpper(); }

void CameraGroupDescriptor::setFileFilter(QString const& filter)
{
    // Translated once, when set; a language installed later doesn't change the stored text.
    m_fileFilter = QObject::tr(filter.simplified().toUtf8().constData());
}

void CameraGroupDescriptor::setFileType(QString const& label)
{
    m_fileType = label.isEmpty() ? QObject::tr("RAW") : QObject::tr(label.toUtf8().constData());
}

void CameraGroupDescriptor::registerAlternativeMaker(QString const& maker)
{
    const QString m = maker.simplified();
    if (!m_alternativeMakers.contains(m))
        m_alternativeMakers.append(m);
}

// A prefix in either direction is enough: "ACME" matches "Acme Corp" and the reverse. An empty
// maker is a prefix of everything and so accepts any make.
static bool makersMatch(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.startsWith(b, Qt::CaseInsensitive) ||
           b.startsWith(a, Qt::CaseInsensitive);
}

bool CameraGroupDescriptor::acceptedMaker(QString const& make) const
{
    const QString m = make.simplified();
    if (makersMatch(m, m_makerUpper))
        return true;
    for (const QString& alt : m_alternativeMakers)
        if (makersMatch(m, alt))
            return true;
    return false;
}

bool CameraGroupDescriptor::handlesFile(QString const& path) const
{
    const QString p = path.simplified().toUpper();
    // Tests the end of the whole path, whereas handlesExtension() below wants equality.
    return p.endsWith(m_extension) || p.endsWith(m_extension1);
}

bool CameraGroupDescriptor::handlesExtension(QString const& ext) const
{
    const QString e = ext.simplified().toUpper();
    return e == m_extension || e == m_extension1;
}

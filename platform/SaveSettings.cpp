/*
 * Turns the choices for one save into an output size, a JPEG quality, a colour space and a file
 * path. Construction sets defaults and lays the stored XML values over them; save() writes those
 * elements back. The output methods leave the fields alone, though asking for an output path can
 * create a subfolder on disk. Custom size, sharpening, fixed quality and the folder from
 * setSaveLocation() are not stored and last no longer than the object.
 */
#include "SaveSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtDebug>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace {

const char* const kFileName = "SaveSettings.xml";
const char* const kNameSuffix = "_QARiV";

// The element's text read as a leading decimal integer, 0 when it does not start with one.
int leadingInt(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // The value sticks at INT_MAX + 1, so a long run of digits cannot overflow and
        // "-2147483648" still comes out as INT_MIN; without the minus sign it is cut to INT_MAX at
        // the end. "12px" gives 12.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

// A subfolder or file name that stays inside its folder.
bool isPlainName(const QString& name)
{
    // A slash would turn the name into a path, and "." or ".." would point at the folder itself or
    // its parent. Dots inside a longer name pass.
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

QString joinName(const QString& folder, const QString& name, const QString& ext)
{
    return folder + '/' + (ext.isEmpty() ? name : name + '.' + ext);
}

}  // namespace

SaveSettings::SaveSettings()
{
    toDefault();
}

// Ends in load(), so the result is the stored settings where a readable file exists, not the bare
// defaults set here.
void SaveSettings::toDefault()
{
    m_iWhereMode = 0;
    m_bSubfolder = false;
    m_sSubfolder = QStringLiteral("QARiV");
    m_iNameTemplate = 0;
    m_iOverwriteMode = 0;
    m_sPrefix = QString();
    m_iFileType = 0;
    m_bResize = false;
    m_iResizeMode = 0;
    m_bShowDialog = true;
    m_sLastLocations = QString();
    m_iColorSpace = 0;
    m_iCustomW = m_iCustomH = 0;
    m_bSharpen = m_bAutoShapren = false;
    m_iSharpen = 0;
    _selfFolder = QString();
    _bFixedJpegQuality = false;
    load();
}

QString SaveSettings::pathForDataFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Orvalis/Lumivant Shared");
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(folder);
    return folder + '/' + kFileName;
}

void SaveSettings::load()
{
    QFile file(pathForDataFile());
    if (!file.open(QIODevice::ReadOnly))
        return;

    // Collect first: a document that turns out malformed half-way changes nothing.
    std::vector<std::pair<QString, QString>> children;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement())
        return;
    // The loop ends both at the close of the root element and on a parse error, so hasError() has
    // to be asked afterwards to tell the two apart.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        children.emplace_back(name, text);
    }
    if (xml.hasError())
        return;

    for (const auto& [name, text] : children) {
        // Flags are set by 1 alone: "true" reads as 0 and so as false. A field whose element is
        // absent keeps its default.
        const int number = leadingInt(text);
        if (name == "iWhereMode")
            m_iWhereMode = number;
        else if (name == "bSubfolder")
            m_bSubfolder = number == 1;
        else if (name == "sSubfolder")
            m_sSubfolder = text;
        else if (name == "iNameTemplate")
            m_iNameTemplate = number;
        else if (name == "iOverwriteMode")
            m_iOverwriteMode = number;
        else if (name == "sPrefix")
            m_sPrefix = text;
        else if (name == "iFileType")
            m_iFileType = number;
        else if (name == "bResize")
            m_bResize = number == 1;
        else if (name == "iResizeMode")
            m_iResizeMode = number;
        else if (name == "bShowDialog")
            m_bShowDialog = number == 1;
        else if (name == "sLastLocations")
            m_sLastLocations = text;
        else if (name == "iColorSpace")
            m_iColorSpace = number;
        // Whatever a file says, these are what a stored set of settings stands for.
        m_bShowDialog = true;
        // A stored 0 or 2 becomes 1 here, so getOutPath() numbers a clashing name; the other
        // choices have to be set again after loading.
        m_iOverwriteMode = 1;
        if (m_iResizeMode > 2)
            m_iResizeMode = 2;
    }
}

// QSaveFile writes to a temporary file and puts it in place on commit(), so a failure before that
// leaves the previous settings file intact.
bool SaveSettings::save() const
{
    QSaveFile file(pathForDataFile());
    if (file.open(QIODevice::WriteOnly)) {
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement("saveSettings");
        auto number = [&xml](const char* name, int value) {
            xml.writeTextElement(name, QString::number(value));
        };
        number("iWhereMode", m_iWhereMode);
        number("bSubfolder", m_bSubfolder ? 1 : 0);
        xml.writeTextElement("sSubfolder", m_sSubfolder);
        number("iNameTemplate", m_iNameTemplate);
        number("iOverwriteMode", m_iOverwriteMode);
        xml.writeTextElement("sPrefix", m_sPrefix);
        number("iFileType", m_iFileType);
        number("bResize", m_bResize ? 1 : 0);
        number("iResizeMode", m_iResizeMode);
        number("bShowDialog", m_bShowDialog ? 1 : 0);
        xml.writeTextElement("sLastLocations", m_sLastLocations);
        number("iColorSpace", m_iColorSpace);
        xml.writeEndElement();
        xml.writeEndDocument();
        // commit() writes out the last buffered bytes unchecked: a full disk would leave the
        // settings cut short, reported as saved.
        if (!xml.hasError() && file.flush() && file.commit())
            return true;
    }
    qWarning() << "Could not write document out...";
    return false;
}

// Takes over the fixed JPEG quality and the other unstored fields too; the folder set by
// setSaveLocation() belongs to this object and survives the copy.
void SaveSettings::makeEqualTo(const SaveSettings& other)
{
    const QString keepSelfFolder = _selfFolder;
    *this = other;
    _selfFolder = keepSelfFolder;
}

// Modes 0 to 3 limit the pixel count and 4 and 5 the longer side, and these never enlarge. Mode 6
// takes the custom size as given, whatever the aspect. Fractions are cut off, not rounded.
QSize SaveSettings::getScaledSize(double width, double height) const
{
    if (!m_bResize)
        return QSize(static_cast<int>(width), static_cast<int>(height));
    const double aspect = width / height;
    double w = width, h = height;
    if (m_iResizeMode <= 3) {
        static const double budgets[] = {10000000.0, 5000000.0, 2000000.0, 1000000.0};
        const double budget = budgets[m_iResizeMode < 0 ? 0 : m_iResizeMode];
        if (width * height > budget) {
            // From w * h = budget and w / h = aspect follows w = sqrt(budget * aspect). For 6000 x
            // 4000 in mode 1 that is sqrt(5000000 * 1.5) = 2738.6 by 1825.7, returned as 2738 x
            // 1825.
            w = std::sqrt(budget * aspect);
            h = w / aspect;
        }
    } else if (m_iResizeMode == 4 || m_iResizeMode == 5) {
        const double longest = m_iResizeMode == 4 ? 2048.0 : 1024.0;
        if (aspect > 1.0 && width > longest) {
            w = longest;
            h = longest / aspect;
        } else if (aspect <= 1.0 && height > longest) {
            h = longest;
            w = aspect * longest;
        }
    } else if (m_iResizeMode == 6) {
        w = m_iCustomW;
        h = m_iCustomH;
    }
    // Mode 7 is fitted by the engine resizer after cropping: the size stays.
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

float SaveSettings::getJPEGQuality() const
{
    if (_bFixedJpegQuality)
        return _fJpegQiality;
    if (!m_bResize)
        return 0.93f;
    if (m_iResizeMode == 4)
        return 0.85f;
    if (m_iResizeMode == 5)
        return 0.80f;
    return 0.93f;
}

void SaveSettings::setJPEGQuality(float quality)
{
    // The negated range test also catches NaN, which fails both comparisons. An out-of-range value
    // such as 0 thus brings back the quality chosen from the resize mode.
    if (!(quality >= 0.1f && quality <= 1.0f)) {
        _bFixedJpegQuality = false;
        return;
    }
    _bFixedJpegQuality = true;
    _fJpegQiality = quality;
}

QColorSpace SaveSettings::createOutputColorSpace(const QColorSpace* source, const QString& profilePath) const
{
    // Modes 3 to 5 keep the source's colour space. With no source, 4 and 5 act as 1 and 2, and 3
    // ends in the default sRGB.
    if (source && m_iColorSpace > 2)
        return *source;
    switch (m_iColorSpace) {
    case 1:
    case 4: {
        if (profilePath.isEmpty() || !QFileInfo(profilePath).isFile())
            return QColorSpace(QColorSpace::SRgb);
        QFile file(profilePath);
        if (!file.open(QIODevice::ReadOnly))
            return QColorSpace();
        return QColorSpace::fromIccProfile(file.readAll());
    }
    case 2:
    case 5:
        return QColorSpace(QColorSpace::AdobeRgb);
    default:
        return QColorSpace(QColorSpace::SRgb);
    }
}

void SaveSettings::disableOriginalColorSpace()
{
    if (m_iColorSpace > 2)
        m_iColorSpace -= 3;
}

QStringList SaveSettings::getSavedLocations() const
{
    QStringList list = m_sLastLocations.split(':');
    // Splitting an empty string gives a list with one empty entry, which has to go for callers to
    // see that there are no locations.
    if (!list.isEmpty() && list.first().isEmpty())
        list.removeFirst();
    return list;
}

void SaveSettings::setSavedLocations(const QStringList& locations)
{
    m_sLastLocations = locations.isEmpty() ? QString("") : locations.join(':');
}

QString SaveSettings::saveLocation() const
{
    // Mode 0 answers with the folder from setSaveLocation(), whereas getOutPath() uses the source
    // file's own folder in that mode.
    if (m_iWhereMode == 0)
        return _selfFolder;
    const QStringList locations = getSavedLocations();
    return locations.isEmpty() ? QString() : locations.first();
}

void SaveSettings::setSaveLocation(const QString& folder)
{
    _selfFolder = folder;
}

QString SaveSettings::getExampleString(const QString& path) const
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString ext = m_iFileType == 1 ? QStringLiteral("jpg") : info.suffix();
    auto withExt = [&ext](const QString& name) { return ext.isEmpty() ? name : name + '.' + ext; };
    switch (m_iNameTemplate) {
    case 0: return withExt(base + kNameSuffix);
    case 1: return withExt(m_sPrefix + QStringLiteral("_001"));
    case 2: return withExt(base + m_sPrefix);
    default: return QString("");
    }
}

// Settles the folder, then the extension and name, then clashes with existing files. The subfolder
// is made before the name is checked, so a null result can still leave a new folder behind.
QString SaveSettings::getOutPath(const QString& path, int counter) const
{
    const QFileInfo info(path);
    QString folder = info.path();
    const QString base = info.completeBaseName();
    QString ext = info.suffix();

    if (m_iWhereMode == 1) {
        const QStringList locations = getSavedLocations();
        if (locations.isEmpty())
            return QString();
        folder = locations.first();
    }
    if (m_bSubfolder && !m_sSubfolder.isEmpty()) {
        // The stored name is a folder name, never a path that leads elsewhere.
        if (!isPlainName(m_sSubfolder))
            return QString();
        folder = folder + '/' + m_sSubfolder;
        if (!QDir().mkpath(folder))
            return QString();
    }
    if (m_iFileType == 1)
        ext = QStringLiteral("jpg");

    QString name;
    switch (m_iNameTemplate) {
    case 2: name = base + m_sPrefix; break;
    case 1: name = m_sPrefix + '_' + QString::asprintf("%03d", counter); break;
    case 0: name = base + kNameSuffix; break;
    default: name = base; break;
    }
    if (!isPlainName(name))
        return QString();

    const QString candidate = joinName(folder, name, ext);
    if (!QFileInfo::exists(candidate))
        return candidate;
    // For a file that already exists, mode 2 gives up and mode 1 tries " [001]" to " [9999]" and
    // returns null when all are taken. Other modes return the taken path, so the caller's write
    // would land on the existing file.
    if (m_iOverwriteMode == 2)
        return QString();
    if (m_iOverwriteMode != 1)
        return candidate;
    for (int k = 1; k <= 9999; ++k) {
        const QString numbered = joinName(folder, name + QString::asprintf(" [%03d]", k), ext);
        if (!QFileInfo::exists(numbered))
            return numbered;
    }
    return QString();
}

#pragma once
// A developer command: what the raw readers know about every supported camera, written as HTML
// pages (one per reader family and one with all of them), after which the program ends.

#include <QList>
#include <QMap>
#include <QString>

class CameraDescriptor;
class CameraReaderFactory;
class HtmlPageBuilder;
class HtmlTableBuilder;

namespace CameraDataExport {

struct Attributes
{
    QString type;
    QString subType;
    QString noiseNinjaName;
    QString cameraProfiles;
    QString exposureBiasValues;
    float whiteR = 0;
    float whiteG = 0;
    float whiteB = 0;
};

// Family qualName -> model name -> per-ISO text.
using OverrideTable = QMap<QString, QMap<QString, QString>>;

class Overrider
{
public:
    Overrider();
    Overrider(OverrideTable cameraProfiles, OverrideTable exposureBiasValues);
    ~Overrider();
    Overrider(const Overrider&) = delete;
    Overrider& operator=(const Overrider&) = delete;

    void setQualName(const QString& qualName);
    void process(const QString& modelName, Attributes& attributes) const;

private:
    struct Private;
    Private* d;
};

class Appender
{
public:
    Appender();
    explicit Appender(QMap<QString, QList<Attributes>> rowsByFamily);
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    const QList<Attributes>& additionalData(const QString& qualName) const;
    bool hasUnusedTypesOrSubTypes(const QString& qualName) const;

private:
    struct Private;
    Private* d;
};

} // namespace CameraDataExport

namespace OverridingData {
CameraDataExport::OverrideTable initCameraProfilesTable();
CameraDataExport::OverrideTable initExposureBiasValuesTable();
} // namespace OverridingData

namespace AppendedData {
QMap<QString, QList<CameraDataExport::Attributes>> initRowsByFamily();
} // namespace AppendedData

namespace Utilities {
QString makeQuoted(const QString& text);
}

class CameraDataExporter
{
public:
    // Writes the pages into "Generated Camera Data" of the user home folder and triggers the
    // main window's Exit action.
    static void exportToHtmlAndExit();
    // The pages alone, into `folder`, with the given tables (the command's own by default).
    static void exportToHtml(const QString& folder, CameraDataExport::Overrider& overrider,
                             CameraDataExport::Appender& appender);
    // The record of one model row: the descriptor's values completed from its family's plugin.
    static CameraDataExport::Attributes fixAttributeValues(CameraReaderFactory* family, CameraDescriptor& descriptor);
    static QString completeAppName();
};

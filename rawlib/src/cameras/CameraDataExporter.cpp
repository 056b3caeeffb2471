// The camera data export. Everything runs on the GUI thread; every page write is checked and
// logged, and the export goes on with the next page when one fails.
#include "cameras/CameraDataExporter.h"

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "CameraReader/CameraReaderPlugin.h"
#include "cameras/DngReader.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Utilities/HtmlBuilders.h"
#include "Utilities/Product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

using namespace CameraDataExport;

namespace {

const char* const kNote = "<b>NOTE:</b> \"-- \" before a camera type or subType means that the type (subType) is "
                          "practically unused in code.";

QString number(float v) { return QString::number(double(v), 'g', 6); }

class FileWriter
{
public:
    explicit FileWriter(QString folder) : folder(std::move(folder)) {}

    // Through a temporary file beside the page: a failed write never leaves a cut page behind.
    void write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return;
        qCritical("%s", qPrintable(QStringLiteral("\"Error while writing to file %1: %2 (%3).\"")
                                       .arg(path, file.errorString(), QString::number(int(file.error())))));
    }

    QString folder;
};

struct ExportState
{
    const FileWriter* writer = nullptr;
    CameraReaderFactory* factory = nullptr;
    Overrider* overrider = nullptr;
    Appender* appender = nullptr;

    void buildTables(HtmlPageBuilder& page);
    void buildMakerTable(HtmlPageBuilder& page);
    void buildModelTable(HtmlPageBuilder& page);
    void writeSingleMakerHtml();
    void addModelTableRow(HtmlTableBuilder& table, CameraDescriptor& descriptor);
    void addModelTableRow(HtmlTableBuilder& table, const Attributes& attributes);
};

void ExportState::buildTables(HtmlPageBuilder& page)
{
    DngReader::initSubTypesMap();
    for (CameraReaderFactory* f = CameraReaderFactory::s_list; f; f = f->next()) {
        factory = f;
        page.addSpacedSeparator();
        buildMakerTable(page);
        page.addSpacer();
        buildModelTable(page);
        writeSingleMakerHtml();
    }
    factory = nullptr;
    page.addParagraph(QString::fromLatin1(kNote));
}

void ExportState::buildMakerTable(HtmlPageBuilder& page)
{
    HtmlTableBuilder table = page.beginTable();
    table.addHeaderRow({"qualName", "maker", "extension", "extension1", "fileFilter"});
    QString makers;
    if (CameraGroupDescriptor* g = factory->group()) {
        makers = Utilities::makeQuoted(g->maker());
        for (const QString& alt : g->alternativeMakers()) {
            makers += QStringLiteral(" | ") + Utilities::makeQuoted(alt);
            if (alt == QLatin1String("RICOH IMAGING COMPANY, LTD."))
                makers += QStringLiteral(" (since Kestravon 3.1)");
        }
    }
    table.addDataRow({factory->qualName(), makers, factory->extension(), factory->extension1(), factory->fileFilter()});
    table.finish();
}

void ExportState::buildModelTable(HtmlPageBuilder& page)
{
    HtmlTableBuilder table = page.beginTable();
    table.addHeaderRow({"modelName", "type", "subType", "baseISO", "maxSaturation", "black", "white", "whiteR",
                        "whiteG", "whiteB", "threshold", "grx", "gry", "noiseNinjaName", "cameraProfiles",
                        "exposureBiasValues"});
    overrider->setQualName(factory->qualName());
    for (CameraDescriptor* d : factory->descriptors())
        addModelTableRow(table, *d);
    for (const Attributes& a : appender->additionalData(factory->qualName()))
        addModelTableRow(table, a);
    table.finish();
}

void ExportState::writeSingleMakerHtml()
{
    if (!writer)
        return;
    HtmlPageBuilder page;
    page.beginDocument(QStringLiteral("Camera Data generated from ") + CameraDataExporter::completeAppName() +
                       QStringLiteral(" - ") + factory->qualName());
    buildMakerTable(page);
    page.addSpacer();
    buildModelTable(page);
    if (appender->hasUnusedTypesOrSubTypes(factory->qualName()))
        page.addParagraph(QString::fromLatin1(kNote));
    page.endDocument();
    writer->write(factory->qualName() + QStringLiteral(".html"), page.page());
}

void ExportState::addModelTableRow(HtmlTableBuilder& table, CameraDescriptor& d)
{
    Attributes a = CameraDataExporter::fixAttributeValues(factory, d);
    overrider->process(d.modelName(), a);
    table.addDataRow({d.modelName(), a.type, a.subType, QString::number(d.baseISO()), QString::number(d.maxSaturation()),
                      d.black(), d.white(), number(a.whiteR), number(a.whiteG), number(a.whiteB), d.threshold(),
                      QString::number(d.grx()), QString::number(d.gry()), a.noiseNinjaName, a.cameraProfiles,
                      a.exposureBiasValues});
}

void ExportState::addModelTableRow(HtmlTableBuilder& table, const Attributes& a)
{
    auto multiplier = [](float v) { return v < 0 ? QString() : number(v); };
    table.addDataRow({QString(), a.type, a.subType, QString(), QString(), QString(), QString(), multiplier(a.whiteR),
                      multiplier(a.whiteG), multiplier(a.whiteB), QString(), QString(), QString(), a.noiseNinjaName,
                      a.cameraProfiles, a.exposureBiasValues});
}

} // namespace

// ---- Overrider ----

struct Overrider::Private
{
    OverrideTable cameraProfilesTable;
    OverrideTable exposureBiasValuesTable;
    QString qualName;
    QString modelName;

    void updateString(const OverrideTable& table, QString& value) const
    {
        const auto family = table.constFind(qualName);
        if (family == table.constEnd())
            return;
        const auto model = family->constFind(modelName);
        if (model != family->constEnd())
            value = *model;
    }
};

Overrider::Overrider()
    : Overrider(OverridingData::initCameraProfilesTable(), OverridingData::initExposureBiasValuesTable())
{
}

Overrider::Overrider(OverrideTable cameraProfiles, OverrideTable exposureBiasValues) : d(new Private)
{
    d->cameraProfilesTable = std::move(cameraProfiles);
    d->exposureBiasValuesTable = std::move(exposureBiasValues);
}

Overrider::~Overrider() { delete d; }

void Overrider::setQualName(const QString& qualName) { d->qualName = qualName; }

void Overrider::process(const QString& modelName, Attributes& attributes) const
{
    d->modelName = modelName;
    d->updateString(d->cameraProfilesTable, attributes.cameraProfiles);
    d->updateString(d->exposureBiasValuesTable, attributes.exposureBiasValues);
}

// ---- Appender ----

struct Appender::Private
{
    QMap<QString, QList<Attributes>> rowsByFamily;
    QList<Attributes> noRows;
};

Appender::Appender() : Appender(AppendedData::initRowsByFamily()) {}

Appender::Appender(QMap<QString, QList<Attributes>> rowsByFamily) : d(new Private)
{
    d->rowsByFamily = std::move(rowsByFamily);
}

Appender::~Appender() { delete d; }

const QList<Attributes>& Appender::additionalData(const QString& qualName) const
{
    const auto it = d->rowsByFamily.constFind(qualName);
    return it == d->rowsByFamily.constEnd() ? d->noRows : *it;
}

bool Appender::hasUnusedTypesOrSubTypes(const QString& qualName) const
{
    for (const Attributes& a : additionalData(qualName))
        if (a.type.startsWith(QLatin1String("--")) || a.subType.startsWith(QLatin1String("--")))
            return true;
    return false;
}

// ---- the command ----

QString Utilities::makeQuoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString CameraDataExporter::completeAppName()
{
    return Product::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}

Attributes CameraDataExporter::fixAttributeValues(CameraReaderFactory* family, CameraDescriptor& descriptor)
{
    // The base ISO and one value, filled in one call: a name never meets a placeholder.
    const QString iso = QString::number(descriptor.baseISO());
    const auto isoAnd = [&iso](const QString& value) { return QStringLiteral("%1,%2").arg(iso, value); };
    Attributes a;
    a.type = descriptor.type();
    a.subType = descriptor.subType();
    a.noiseNinjaName = descriptor.noiseNinjaName();
    a.cameraProfiles = descriptor.cameraProfiles();
    a.exposureBiasValues = descriptor.exposureBiasValues();
    a.whiteR = descriptor.whiteR();
    a.whiteG = descriptor.whiteG();
    a.whiteB = descriptor.whiteB();

    CameraGroupDescriptor* group = family->group();
    auto* reader = new CameraReader(group, descriptor.clone(), BString());
    reader->setModel(descriptor.modelName());
    reader->setISO(descriptor.baseISO());
    CameraReaderPlugin* plugin =
        descriptor.createPlugin(reader, group ? group->makerUpper() : QString(), descriptor.modelName());
    if (plugin) {
        const QString qualName = family->qualName();
        if (qualName == QLatin1String("DngReader")) {
            if (auto* dng = dynamic_cast<DngReader*>(plugin))
                dng->initDngSubType(descriptor.modelName());
            else
                qCritical("%s", qPrintable(QStringLiteral("Plugin dynamic type does not match its qualName ") +
                                           Utilities::makeQuoted(qualName)));
        }
        if (a.subType.isEmpty())
            a.subType = plugin->cameraSubType(nullptr);
        if (a.noiseNinjaName.isEmpty()) {
            QString name;
            if (plugin->getNinjaName(name) != 1)
                name.clear();
            a.noiseNinjaName = qualName == QLatin1String("DngReader") ? name : name.toUpper();
        }
        if (a.cameraProfiles.isEmpty()) {
            QString name;
            plugin->getCameraProfileNew(0, name);
            a.cameraProfiles = isoAnd(name);
        }
        if (a.exposureBiasValues.isEmpty()) {
            double bias = -0.3;
            if (plugin->getExposureBias(bias) != 1)
                bias = -0.3;
            a.exposureBiasValues = isoAnd(QString::number(bias, 'g', 6));
        }
        if (descriptor.hasBinary() || !(descriptor.whiteG() > 0.01f)) {
            float r = 0, g = 0, b = 0;
            const int answer = plugin->getOWB(r, g, b);
            if (answer == 1) {
                a.whiteR = r;
                a.whiteG = g;
                a.whiteB = b;
            } else if (answer != -1 || !(a.whiteG > 0.01f)) {
                a.whiteR = a.whiteG = a.whiteB = 1;
            }
        }
        delete plugin;
    }
    delete reader;
    return a;
}

void CameraDataExporter::exportToHtml(const QString& folder, Overrider& overrider, Appender& appender)
{
    const FileWriter writer(folder);
    ExportState state;
    state.writer = &writer;
    state.overrider = &overrider;
    state.appender = &appender;
    HtmlPageBuilder page;
    page.beginDocument(QStringLiteral("Camera Data generated from ") + completeAppName());
    state.buildTables(page);
    page.endDocument();
    writer.write(QStringLiteral("all readers.html"), page.page());
}

void CameraDataExporter::exportToHtmlAndExit()
{
    const QString folder =
        QDir::cleanPath(QString(globals ? QString(globals->userHome) : QString()) + QStringLiteral("/Generated Camera Data")) +
        QLatin1Char('/');
    // A folder that cannot be made shows up as write errors.
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(folder);
    {
        Overrider overrider;
        Appender appender;
        exportToHtml(folder, overrider, appender);
    }
    qWarning("%s", qPrintable(QStringLiteral("Generated Camera Data in directory \"%1\"").arg(folder)));
    qWarning("The generation process substantially modified the application state. Exiting to prevent potential issues...");
    GlobalsServices::triggerMainWindowExit();
}

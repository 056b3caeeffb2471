/*
 * Shows raw statistics of the hot version and builds a series of ISO and median pairs over several
 * versions. Measuring is left to the DSModel, which the table displays: hotnessChanged only gives
 * it the version, and a click on the calculate button starts the work. The switches on the page
 * write to globals, whose values are in force when the model decodes. calcSeries borrows the same
 * model and switches, and puts the switches back when it is done.
 */
#include "UI/Devel/DevelStats.h"

#include "Commands/Commander.h"
#include "UI/Devel/DSModel.h"
#include "Globals/Globals.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Globals/GlobalsServices.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMap>
#include <QProgressDialog>

namespace {
// The ISO of a version's EXIF data; false when it has none.
bool isoOf(const AssetPtr<VersionAsset>& version, int& iso)
{
    // Walks from version to image master to EXIF data, waiting for each before asking it for the
    // next. iso is meaningful only when the result is true.
    if (version.isNull())
        return false;
    AutoUser user;
    if (version->waitBlock(user) != 0)
        return false;
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull() || master->waitBlock(user) != 0)
        return false;
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (exif.isNull() || exif->waitBlock(user) != 0 || !exif->exifList)
        return false;
    bool found = false;
    iso = exif->exifList->getInt(QStringLiteral("TIFFTAG_ISO"), 0, found);
    return found;
}
} // namespace

DevelStats::DevelStats(QWidget* parent) : QWidget(parent)
{
    QFont f = font();
    f.setPointSize(11);
    setFont(f);
    setupUi(this);
    m_model = new DSModel;
    statTable->setModel(m_model);
    Commander* commander = Commander::instance();
    connect(commander, &Commander::hotnessChanged, this, &DevelStats::hotnessChanged);
    // The signal reports later changes only, so a version that is already hot is taken over here.
    // hotnessChanged uses m_model, which must exist by now.
    if (!commander->hotVersion.isNull())
        hotnessChanged(commander->hotVersion);
    statTable->setMinimumWidth(435);
    statTable->setMinimumHeight(210);
    bottomRightVerticalLayout->setStretchFactor(seriesGroupBox, 1000);
    bottomHorizontalLayout->setStretchFactor(bottomRightVerticalLayout, 100);
    isoCalcLayout->setStretchFactor(isoLabel, 100);
    seriesLayout->setStretchFactor(lblSeries, 100);
    const QString home = globals ? QString(globals->systemHome) : QString();
    btnCopy->setIcon(QIcon(home + QStringLiteral("/images/copy.svg")));
    lblSeries->setText(QString());
    loadSettings();
}

DevelStats::~DevelStats()
{
    // The model has no parent, so this class deletes it. The table is detached first because it
    // outlives this body and must not keep a deleted model.
    statTable->setModel(nullptr);
    delete m_model;
}

void DevelStats::loadSettings()
{
    // This blocks the widget's own signals, not those of the check boxes. Their slots still run,
    // but they test signalsBlocked() and so write nothing back while the boxes are being filled.
    // The former state is restored at the end.
    const bool was = blockSignals(true);
    blackSub->setChecked(globals && globals->blackSub);
    applyGains->setChecked(globals && globals->applyGains);
    inputScale->setChecked(globals && globals->inputScale);
    chkHighlightRecovery->setChecked(globals->hrON);
    processCenter->setChecked(!globals || lmv::readFlag(globals->settings,
                                                        QStringLiteral("/DevelSettings/processCenter"), true));
    blockSignals(was);
}

void DevelStats::hotnessChanged(const AssetPtr<VersionAsset>& newhot)
{
    int iso = 0;
    if (isoOf(newhot, iso))
        isoLabel->setText(QString::asprintf("Iso: %d", iso));
    m_model->setVersion(newhot);
}

void DevelStats::on_calculateButton_clicked()
{
    qDebug("Clicked");
    // The empty DbID makes the model measure the version given to it by hotnessChanged.
    m_model->calculate(processCenter->isChecked(), DbID(), nullptr, 0);
}

void DevelStats::on_blackSub_toggled(bool b)
{
    if (!signalsBlocked() && globals)
        globals->blackSub = b;
}

void DevelStats::on_inputScale_toggled(bool b)
{
    if (!signalsBlocked() && globals)
        globals->inputScale = b;
}

void DevelStats::on_applyGains_toggled(bool b)
{
    if (!signalsBlocked() && globals)
        globals->applyGains = b;
}

void DevelStats::on_processCenter_toggled(bool b)
{
    // Unlike the decoding switches, this choice goes to the settings store, where loadSettings
    // reads it again; calculations take it from the box itself.
    if (!signalsBlocked() && globals)
        globals->settings.setValue(QStringLiteral("/DevelSettings/processCenter"), b);
}

void DevelStats::on_chkHighlightRecovery_toggled(bool b)
{
    if (!signalsBlocked())
        globals->sethrON(b);
}

void DevelStats::on_btnCopy_clicked() { QApplication::clipboard()->setText(lblSeries->text(), QClipboard::Clipboard); }

void DevelStats::on_calcSeries_clicked()
{
    // The selection of the current top-level window.
    calcSeries(GlobalsServices::topWindowVersions(false));
}

// Measures the versions one after another with all four switches off, so that the medians are
// comparable, and returns the text it shows. An empty list gives just the two quotes. Afterwards
// the table holds the rows of the last version that was measured.
QString DevelStats::calcSeries(const QList<DbID>& versions)
{
    QProgressDialog progress(QStringLiteral("Processing Devel Stas"), QStringLiteral("Cancel"), 0,
                             6 * versions.size(), this, window()->windowFlags());
    // Saved for the end of the function. A return added between here and there would leave the
    // switches off.
    const bool black = globals->blackSub, scale = globals->inputScale, gains = globals->applyGains;
    const bool hr = globals->hrON;
    globals->blackSub = globals->inputScale = globals->applyGains = false;
    globals->sethrON(0);
    // Sorted by ISO, with one entry for each: a later version with the same ISO replaces the
    // earlier median. Measuring 400 with 210, 100 with 60 and 100 with 64 gives "100,64 400,210 "
    // with the quotes and the trailing space.
    QMap<int, int> medians;
    for (int i = 0; i < versions.size(); ++i) {
        progress.setValue(5 * i);
        if (!m_model->calculate(processCenter->isChecked(), versions[i], &progress, 5 * i))
            continue; // nothing measured: no pair for it
        AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(versions[i])));
        int iso = 0;
        // The median has to be read before the next pass, which overwrites the model's rows.
        if (isoOf(v, iso))
            medians.insert(iso, m_model->value(DSModel::GStar, DSModel::Med));
    }
    QString text = QStringLiteral("\"");
    for (auto it = medians.constBegin(); it != medians.constEnd(); ++it)
        text += QString::asprintf("%d,%d ", it.key(), it.value());
    text += QLatin1Char('"');
    progress.hide();
    lblSeries->setText(text);
    globals->blackSub = black;
    globals->inputScale = scale;
    globals->applyGains = gains;
    globals->sethrON(hr);
    return text;
}

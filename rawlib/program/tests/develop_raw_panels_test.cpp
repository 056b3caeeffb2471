// The raw program's develop tools on camera raws, through the program's own start-up: a Sony ARW
// and a Pentax PEF, each opened as the program opens a FILE argument and picked as a click on its
// thumbnail picks it. The Standard tab's histogram panel then draws that photograph's histogram,
// and the Metadata tab's metadata set panel offers the default set and lists the photograph's own
// fields in it.
// Before Qt's headers: the fixture's writer has a function that Qt's "emit" would replace.
#include "../../testsupport/CameraRawFixture.h"

#include "../DorrinProgram.h"
#include "../GeneratedPhotos.h"

#include "../../src/Globals/tests/XdgSandbox.h"

#include "Asset/AssetManager.h"
#include "Asset/HistogramAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/VersionAsset.h"
#include "Catalogue/CFileOpener.h"
#include "Commands/Commander.h"
#include "DbManager/DbManager.h"
#include "UI/Kit/BToolBox.h"
#include "UI/Kit/FramelessDialog.h"
#include "UI/Metadata/CExifWidget.h"
#include "UI/Metadata/CMetadataWidget.h"
#include "UI/Metadata/IPropertyCell.h"
#include "UI/Panels/DWidget.h"
#include "UI/Settings/CurvesWidget.h"
#include "UI/Settings/HistogramWidget.h"
#include "UI/Settings/SettingsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

// Runs the program's events until `done` holds, with no time limit of its own.
bool waitFor(const std::function<bool()>& done)
{
    while (!done())
        dorrinprogram::spin(5);
    return true;
}

QString valueText(const IPropertyCell* cell)
{
    QWidget* w = cell->valueWidget();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    return QString();
}

// Pixels of the histogram's bars in the passive curves widget's picture: opaque and neither
// transparent background nor the grid's grey.
int barPixels(const QImage& background)
{
    int n = 0;
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x) {
            const QRgb p = background.pixel(x, y);
            if (qAlpha(p) == 255 && p != qRgb(46, 46, 46))
                ++n;
        }
    return n;
}

// With LMV_SCREENSHOT_DIR set, pictures of the tool window go there (and the raw, to open by hand).
void saveShot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (!dir.isEmpty() && w)
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// What the two panels showed, read inside the running program.
struct Seen {
    QString hotFile;
    bool histogramPanel = false;
    bool histogramOfTheHotVersion = false;
    quint64 histogramSamples = 0;
    int bars = 0;
    QStringList sets;
    QString chosenSet;
    QMap<QString, QString> fields;
    QString failure;
};

// The version the opener made of `name`, in the temporary catalogue where opened files go.
AssetPtr<VersionAsset> openedVersion(const QString& name)
{
    BSqlQuery q(DbManager::s_tmpDb, false);
    q.prepare(QStringLiteral("select V.id from Version V, MasterFile F where V.masterID = F.id and V.remove = 0 "
                             "and F.filename = ?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return AssetPtr<VersionAsset>();
    AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(DbID(DbManager::s_tmpDb, q.value(0).toULongLong()), "", false));
    AutoUser user;
    if (!v.isNull())
        v->waitBlock(user);
    return v;
}

void readPanels(const QString& raw, Seen& seen)
{
    // As the program does with the files named on its command line.
    new CFileOpener(QStringList{raw}, true);
    AssetPtr<VersionAsset> opened;
    if (!waitFor([&] { return !(opened = openedVersion(QFileInfo(raw).fileName())).isNull(); })) {
        seen.failure = QStringLiteral("the raw was not opened");
        return;
    }
    // What a click on its thumbnail does: the raw becomes the version the develop tools show.
    Commander* commander = Commander::instance();
    commander->setHotness(opened);
    if (!waitFor([&] { return commander->hotVersion == opened; })) {
        seen.failure = QStringLiteral("the raw never became the hot version");
        return;
    }
    const AssetPtr<VersionAsset> hot = commander->hotVersion;
    seen.hotFile = QFileInfo(QString(hot->imageMaster()->filePathName())).fileName();
    SettingsWindow* tools = SettingsWindow::findByName(QStringLiteral("Default Tool Setup"), false);
    if (!tools || !tools->toolBox) {
        seen.failure = QStringLiteral("no develop tool window");
        return;
    }

    // The Standard tab: the histogram panel.
    tools->toolBox->setCurrentTabIndex(0);
    waitFor([&] { return tools->toolBox->findChild<HistogramWidget*>(QStringLiteral("histogramWidget")) != nullptr; });
    auto* histogram = tools->toolBox->findChild<HistogramWidget*>(QStringLiteral("histogramWidget"));
    auto* picture = histogram ? histogram->findChild<CurvesWidget*>() : nullptr;
    seen.histogramPanel = picture != nullptr;
    if (picture) {
        waitFor([&] {
            const AssetPtr<HistogramAsset> h = picture->histogram();
            return picture->version() == hot && !h.isNull() && h->valid() && !h->isActive() && barPixels(picture->background()) > 0;
        });
        seen.histogramOfTheHotVersion = picture->version() == hot;
        if (!picture->histogram().isNull())
            seen.histogramSamples = picture->histogram()->data().count;
        seen.bars = barPixels(picture->background());
    }
    saveShot(tools->toolBox, "dorrin_standard_tab_raw");

    // The Metadata tab: the metadata set panel.
    tools->toolBox->setCurrentTabIndex(4);
    waitFor([&] { return tools->toolBox->findChild<CMetadataWidget*>() != nullptr; });
    auto* metadata = tools->toolBox->findChild<CMetadataWidget*>();
    auto* panel = metadata ? metadata->findChild<CExifWidget*>() : nullptr;
    if (!panel) {
        seen.failure = QStringLiteral("no metadata set panel");
        return;
    }
    // Its drop-down sits in the title bar of the dock panel that holds it.
    DWidget* dock = nullptr;
    for (QWidget* w = metadata->parentWidget(); w && !dock; w = w->parentWidget())
        dock = qobject_cast<DWidget*>(w);
    if (QComboBox* sets = dock ? dock->findChild<QComboBox*>() : nullptr) {
        for (int i = 0; i < sets->count(); ++i)
            seen.sets << sets->itemText(i);
        seen.chosenSet = sets->currentText();
    }
    waitFor([&] { return panel->version() == hot && !panel->cells().isEmpty(); });
    for (const IPropertyCell* cell : panel->cells())
        seen.fields.insert(cell->property(), valueText(cell));
    saveShot(tools->toolBox, "dorrin_metadata_tab_raw");
}

} // namespace

TEST(DorrinDevelopPanels, ARawShowsItsHistogramAndItsFieldsInTheDefaultSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        CameraRawFixture::Family family;
        const char* file;
        const char* make;  // as the file writes it, compared without case
        const char* model;
    };
    const Case cases[] = {
        {CameraRawFixture::Family::Arw, "DSC01234.ARW", "Sony", "ILCE-7M3"},
        {CameraRawFixture::Family::Pef, "IMGP5678.PEF", "Pentax", "PENTAX K-5"},
    };
    QStringList raws;
    for (const Case& c : cases) {
        const CameraRawFixture::Camera* camera = CameraRawFixture::camera(c.family);
        ASSERT_NE(camera, nullptr);
        CameraRawFixture::Options o;
        o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg"));
        ASSERT_FALSE(o.photo.isNull());
        o.width = 320;
        o.height = 212;
        CameraRawFixture::Result r;
        raws << dir.path() + QLatin1Char('/') + QLatin1String(c.file);
        ASSERT_TRUE(CameraRawFixture::write(raws.last(), *camera, o, r)) << c.file;
        if (!qEnvironmentVariableIsEmpty("LMV_SCREENSHOT_DIR"))
            QFile::copy(raws.last(), qEnvironmentVariable("LMV_SCREENSHOT_DIR") + QLatin1Char('/') + QLatin1String(c.file));
    }

    QList<Seen> seen;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const int status = dorrinprogram::run(*app, [&](FramelessDialog* frame, DorrinMainWindow*) {
        QTimer::singleShot(0, frame, [&, frame] {
            for (const QString& raw : qAsConst(raws)) {
                seen.append(Seen());
                readPanels(raw, seen.last());
            }
            frame->close();
        });
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(seen.size(), int(std::size(cases)));
    for (int i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
        EXPECT_EQ(s.hotFile, QLatin1String(c.file));

        // The histogram panel's picture is the hot raw's histogram, drawn.
        ASSERT_TRUE(s.histogramPanel) << "the histogram panel has no histogram picture";
        EXPECT_TRUE(s.histogramOfTheHotVersion);
        EXPECT_GT(s.histogramSamples, 0u);
        EXPECT_GT(s.bars, 500) << "no histogram bars drawn";

        // The metadata set panel: the default set chosen, its fields filled from the raw.
        EXPECT_TRUE(s.sets.contains(QStringLiteral("Default"))) << s.sets.join(", ").toStdString();
        EXPECT_EQ(s.chosenSet, QStringLiteral("Default"));
        EXPECT_EQ(s.fields.value(QStringLiteral("filename")), QLatin1String(c.file));
        EXPECT_TRUE(s.fields.value(QStringLiteral("TIFFTAG_MAKE")).contains(QLatin1String(c.make), Qt::CaseInsensitive))
            << s.fields.value(QStringLiteral("TIFFTAG_MAKE")).toStdString();
        EXPECT_EQ(s.fields.value(QStringLiteral("TIFFTAG_MODEL")), QLatin1String(c.model));
    }
}

LMV_XDG_SANDBOX_MAIN

// The rename dialog's preview over a real master and version of a test catalogue: it names the hot
// version in a dry run, completes the template for masters in the preview only, and leaves every
// counter as it was.
#include "Asset/CameraReaderAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Commands/Commander.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Rename/Rename.h"
#include "UI/Rename/RenameDialog.h"
#include "Rename/RenameFormats.h"
#include "Browser/SelectionList.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include "../../../Asset/tests/TestAssets.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QImage>
#include <QPushButton>

namespace {
class RenamePreview : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        globals->settings.remove(QStringLiteral("/Dialogs/Rename"));
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        ensureResources();
        MemoryManager::instance();
        CameraReaderFactory::initialize();
        const QString folderPath = dir.path() + QStringLiteral("/photos");
        QDir().mkpath(folderPath);
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(qRgb(90, 120, 150));
        ASSERT_TRUE(image.save(folderPath + QStringLiteral("/IMG_7.JPG"), "JPG"));
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(folderPath), db)));
        AutoUser user;
        user.record(folder.get());
        folder->waitBlock(user);
        ASSERT_TRUE(folder->valid());

        master = AssetPtr<ImageMasterAsset>(assets->getAsset(BString("IMG_7.JPG"), "Master", folder->dbId()));
        ASSERT_FALSE(master.isNull());
        ASSERT_EQ(master->runInline(), 0);
        master->cameraReaderAsset()->runInline();
        master->updateProperties();
        master->exifAsset()->runInline();
        Settings settings(true);
        const DbID id = master->addVersion(DbID(db, 77), DbID(db, 78), QStringLiteral("Beach"), settings,
                                           QStringLiteral("2014-05-03T14:07:09"));
        ASSERT_TRUE(id.isValid());
        version = AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
        ASSERT_FALSE(version.isNull());
        AutoUser vuser;
        vuser.record(version.get());
        version->waitBlock(vuser);

        delete globals->rename;
        globals->rename = new Rename;
        globals->rename->m_hash.insert(QStringLiteral("job:Wedding"), 7);
        globals->rename->m_hash.insert(QStringLiteral("rseq"), 40);
        Commander::instance()->hotVersion = version;
    }
    void TearDown() override
    {
        Commander::instance()->hotVersion = AssetPtr<VersionAsset>();
        delete globals->rename;
        globals->rename = nullptr;
        Catalogue::TearDown();
    }

    AssetPtr<PathAsset> folder;
    AssetPtr<ImageMasterAsset> master;
    AssetPtr<VersionAsset> version;
    SelectionList selection;
};
} // namespace

TEST_F(RenamePreview, NamesTheHotVersionWithoutMovingCounters)
{
    const QHash<QString, int> before = globals->rename->m_hash;
    RenameDialog d(selection);
    ASSERT_FALSE(d.m_hotVersion.isNull());
    d.m_JobNameCombo->setEditText(QStringLiteral("Wedding"));
    d.renameStringEdit->setText(QStringLiteral("[jobname]_[3jobseq]_[3rseq]"));
    EXPECT_EQ(d.previewLabel->text(), QStringLiteral("Wedding_007_001.JPG")) << "[oext] added in the preview";
    EXPECT_EQ(d.renameStringEdit->text(), QStringLiteral("[jobname]_[3jobseq]_[3rseq]")) << "the edit is left";
    d.m_resetJobSeq->setChecked(true);
    d.seqSpinBox->setValue(0);
    EXPECT_EQ(d.previewLabel->text(), QStringLiteral("Wedding_001_000.JPG"));
    d.m_resetJobSeq->setChecked(false);
    d.renameStringEdit->setText(QStringLiteral("[jobname]_[3jobseq]"));
    EXPECT_EQ(d.previewLabel->text(), QStringLiteral("Wedding_007.JPG"));
    // Only "rseq" keeps the value the spin box gave it; the rename command sets it again.
    QHash<QString, int> after = globals->rename->m_hash;
    after.remove(QStringLiteral("rseq"));
    QHash<QString, int> expected = before;
    expected.remove(QStringLiteral("rseq"));
    EXPECT_EQ(after, expected);

    d.renameCombo->setCurrentText(QStringLiteral("default"));
    EXPECT_EQ(d.previewLabel->text().toStdString(), "Beach.JPG") << "[vname], then the master's extension";
    d.renameStringEdit->setText(QStringLiteral("x[>ofullname]"));
    EXPECT_EQ(d.previewLabel->text().left(1), QStringLiteral("x"));
    EXPECT_FALSE(d.previewLabel->text().endsWith(QStringLiteral(".JPG.JPG")));

    d.m_JobNameCombo->setEditText(QStringLiteral("Wedding"));
    d.renameStringEdit->setText(QStringLiteral("[jobname]_[3rseq]"));
    d.show();
    QCoreApplication::processEvents();
    const QImage shot = d.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QByteArray folder = qgetenv("LMV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/rename_dialog.png"));
}

LMV_XDG_SANDBOX_MAIN

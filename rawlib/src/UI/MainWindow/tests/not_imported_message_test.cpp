// The files an import left out reach the user: when the import manager says a job ended with
// files it could not read, the main window shows a message naming each with its reason, without
// blocking the window; a job that left nothing out shows nothing.
#include "MainWindowFixture.h"

#include "Catalogue/ImportManager.h"
#include "UI/Kit/tests/ShotCheck.h"
#include "Asset/FolderImportAsset.h"
#include "UI/MainWindow/DorrinMenuBar.h"

#include <QLabel>
#include <QMessageBox>
#include <QUuid>

using namespace mainwindowfixture;

namespace {

QMessageBox* shownMessage(const char* name = "notImportedMessage")
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

TEST_F(MainWindowTest, FilesAnImportLeftOutAreNamedWithTheirReasons)
{
    ASSERT_NE(window->menuBarWidget(), nullptr);
    const QStringList left{QStringLiteral("/photos/short.dng: a sub-directory offset (8670) lies past the end of the file"),
                           QStringLiteral("/photos/odd.dng: no reader takes the file")};
    emit ImportManager::instance()->importEnded(QUuid::createUuid(), left);
    settle();
    QMessageBox* box = shownMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal()) << "the window stays usable";
    for (const QString& line : left)
        EXPECT_TRUE(box->text().contains(line)) << box->text().toStdString();
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("2 files could not be read and were not imported:\n"))) << box->text().toStdString();
    box->close();
    settle();
}

// The message's text reads on the dark dialog ground under the library's style: at least 4.5:1 as
// drawn.
TEST_F(MainWindowTest, AMessageReadsOnTheDialogGround)
{
    const QPalette before = QApplication::palette();
    globals->style->applyToApplication();
    emit ImportManager::instance()->importEnded(QUuid::createUuid(), {QStringLiteral("/photos/odd.dng: no reader takes the file")});
    settle();
    QMessageBox* box = shownMessage();
    ASSERT_NE(box, nullptr);
    auto* body = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(body, nullptr);
    const QImage whole = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area = QRect(body->mapTo(box, QPoint(0, 0)), body->size()).intersected(whole.rect());
    const auto [ground, ink] = shotcheck::groundAndInk(whole, area);
    EXPECT_GE(shotcheck::contrast(ground, ink), 4.5) << ink.name().toStdString() << " on " << ground.name().toStdString();
    box->close();
    qApp->setStyleSheet(QString());
    QApplication::setPalette(before);
    settle();
}

TEST_F(MainWindowTest, AnImportThatLeftNothingOutShowsNothing)
{
    emit ImportManager::instance()->importEnded(QUuid::createUuid(), QStringList());
    settle();
    EXPECT_EQ(shownMessage(), nullptr);
}

// A job the catalogue stopped (a full disk) tells the user so, with the reason the job gives.
TEST_F(MainWindowTest, AnImportTheCatalogueStoppedSaysWhy)
{
    const QString reason = FolderImportAsset::errorText(FolderImportAsset::CatalogueNotWritten);
    emit ImportManager::instance()->jobFailed(QUuid::createUuid(), FolderImportAsset::CatalogueNotWritten, reason);
    settle();
    QMessageBox* box = shownMessage("importStoppedMessage");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->text().contains(reason)) << box->text().toStdString();
    box->close();
    settle();
}

} // namespace

LMV_XDG_SANDBOX_MAIN

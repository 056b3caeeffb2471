// The ways out of the correction window: the about box in both looks, the web pages, the
// companion program and the partner's caller program, each started with its argument list.
#include "MainWindow.h"
#include "MainWindowForm.h"

#include "AboutDialog.h"
#include "AboutDialogForm.h"
#include "Environment.h"
#include "LoaderTestHelpers.h"
#include "MainWindowOptions.h"
#include "PresetModelTestHelpers.h"
#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "UrlCatcher.h"

using namespace loadertest;

namespace {

// A program that writes its arguments, one a line, beside itself.
QString recorder(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.args\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString recorded(const QString& program)
{
    QFile f(program + ".args");
    return waitFor([&f] { return f.exists(); }) && f.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(f.readAll())
               : QString("<not started>");
}

// Clicks `button` from a running event loop and returns the code that ended it (-1: nothing
// ended it within 5 s). An exit asked for with no loop running would instead end the next
// loop anyone starts, such as a later dialog's.
int loopCodeAfterClicking(QAbstractButton* button)
{
    QTimer::singleShot(0, button, [button] { button->click(); });
    QTimer limit;  // stopped with this call, so it cannot end a later loop
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    limit.start(5000);
    return QCoreApplication::exec();
}

TEST(AboutBox, TheStandardAndThePartnerLook)
{
    AboutDialog box("Lumivant Omnis v3", "3.1.4");
    Ui_AboutDialog* ui = box.form();
    EXPECT_EQ(ui->labelTitle->text(), "Lumivant Omnis v3");
    EXPECT_EQ(ui->labelVersion->text(), "Version 3.1.4");
    EXPECT_EQ(box.windowTitle(), "About Lumivant Omnis v3");
    EXPECT_EQ(box.minimumSize(), QSize(700, 500));
    EXPECT_EQ(box.maximumSize(), QSize(700, 500));
    EXPECT_TRUE(box.isModal());
    EXPECT_EQ(ui->verticalLayout->indexOf(ui->label_3), 1);  // the spacer under the top row is gone
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // The pictures are in the resources: the face layer's credit and the companion's button.
    ASSERT_FALSE(ui->label_2->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(ui->label_2->pixmap(Qt::ReturnByValue).size().isEmpty());
    EXPECT_EQ(QPixmap(":/images/HWL.png").size(), QSize(20, 24));
    EXPECT_FALSE(ui->hwlButton2->icon().isNull());
    EXPECT_EQ(ui->labelVersion->accessibleName(), "AboutDialog/labelVersion");

    MainWindowOptions plain, partner;
    partner.hasPartnerHelpButton = true;
    AboutDialog same("Tool", "1", &plain);
    EXPECT_EQ(same.windowTitle(), "About Lumivant Omnis");  // the form's, unchanged
    AboutDialog other("Tool", "2.0", &partner);
    other.show();
    EXPECT_EQ(other.windowTitle(), "About Tool");
    EXPECT_EQ(other.form()->labelTitle->text(), "Tool");
    EXPECT_EQ(other.form()->labelVersion->text(), "Version 2.0");
    EXPECT_EQ(other.form()->labelVersion->pos(), QPoint(20, 40));
    EXPECT_FALSE(other.form()->hwlButton1->isVisible());
    EXPECT_FALSE(other.form()->hwlButton2->isVisible());
}

// Every text of the standard about box reads on its white: its colour is at least 4.5:1 against
// white, and so is the darkest ink drawn where the text stands (the version, the face layer's
// credit line, the face layer's name and the companion's button were light greys, 1.3:1 to 3:1).
TEST(AboutBox, EveryTextReadsOnWhite)
{
    AboutDialog box("Lumivant Omnis v3", "3.1.4");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QDir(shotcheck::folder()).filePath(QStringLiteral("about-box.png")));
    QStringList measured;
    int texts = 0;
    for (QWidget* w : box.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        if (text.trimmed().isEmpty() || !w->isVisible())
            continue;
        ++texts;
        SCOPED_TRACE(w->objectName().toStdString());
        w->ensurePolished();
        const QColor colour = w->palette().color(w->foregroundRole());
        EXPECT_GE(shotcheck::contrast(colour, Qt::white), 4.5) << colour.name().toStdString();
        const QRect area(w->mapTo(&box, QPoint(0, 0)), w->size());
        const auto [ground, ink] = shotcheck::groundAndInk(shot, area & shot.rect());
        EXPECT_EQ(ground, QColor(Qt::white)) << ground.name().toStdString();
        const double drawn = shotcheck::contrast(ground, ink);
        EXPECT_GE(drawn, 4.5) << ink.name().toStdString();
        measured << QStringLiteral("%1 \"%2\": %3 on %4, %5:1")
                        .arg(w->objectName(), text, ink.name(), ground.name(), QString::number(drawn, 'f', 2));
    }
    // The version, the title, the motto, the credit line and the companion's button.
    EXPECT_EQ(texts, 5) << measured.join('\n').toStdString();
    // The face layer's name beneath the credit line is a picture of its text: measured as drawn.
    QLabel* credit = box.form()->label_2;
    ASSERT_FALSE(credit->pixmap(Qt::ReturnByValue).isNull());
    const auto [ground, ink] = shotcheck::groundAndInk(shot, QRect(credit->mapTo(&box, QPoint(0, 0)), credit->size()) & shot.rect());
    EXPECT_GE(shotcheck::contrast(ground, ink), 4.5) << ink.name().toStdString() << " on " << ground.name().toStdString();
    measured << QStringLiteral("label_2 (picture): %1 on %2, %3:1")
                    .arg(ink.name(), ground.name(), QString::number(shotcheck::contrast(ground, ink), 'f', 2));
    QFile list(QDir(shotcheck::folder()).filePath(QStringLiteral("about-contrast.txt")));
    if (list.open(QIODevice::WriteOnly))
        list.write(measured.join('\n').toUtf8() + '\n');
}

class HelpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        useStagedEngine();
        QSettings().remove("sLastSaveFolder");
    }
    void TearDown() override
    {
        useStagedEngine();
    }
    UrlCatcher catcher;
};

TEST_F(HelpFixture, TheHelpEntriesOpenTheirPagesAndTheAboutButtonTheBox)
{
    auto* o = new MainWindowOptions;
    o->hasFileControls = true;
    o->hasMenu = true;
    MainWindow w(nullptr, nullptr, o);
    w.form()->actionUserManual->trigger();
    w.form()->actionGetSupport->trigger();
    w.form()->learnButton->click();
    ASSERT_EQ(catcher.urls.size(), 3);
    EXPECT_EQ(catcher.urls[0].path(), "/assets/redirect/lumivantomnis-manual.html");
    EXPECT_EQ(catcher.urls[1].path(), "/assets/redirect/support.html");
    EXPECT_EQ(catcher.urls[2].path(), "/assets/redirect/lumivantomnis-learn.html");

    QString shown;
    presetview::answerNextDialog([&shown](QDialog* d) {
        shown = QString(d->metaObject()->className()) + ": " + d->windowTitle();
        d->reject();
    });
    w.form()->aboutButton->click();
    EXPECT_EQ(shown, "AboutDialog: About " + QCoreApplication::applicationName());
}

// The Help menu offers the manual and the support page, or in a partner's window only the
// partner's help in their place.
TEST_F(HelpFixture, TheHelpMenuOffersOurPagesOrOnlyThePartnersHelp)
{
    for (const bool partner : {false, true}) {
        SCOPED_TRACE(partner ? "partner" : "ours");
        auto* o = new MainWindowOptions;
        o->hasFileControls = true;
        o->hasMenu = true;
        o->hasPartnerHelpButton = partner;
        MainWindow w(nullptr, nullptr, o);
        EXPECT_EQ(w.form()->actionUserManual->isVisible(), !partner);
        EXPECT_EQ(w.form()->actionGetSupport->isVisible(), !partner);
        EXPECT_EQ(w.form()->actionHelpPartner->isVisible(), partner);
    }
}

TEST_F(HelpFixture, TheCompanionAndTheCallerGetTheirArguments)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("lib/lumivant"));
    QDir().mkpath(dir.filePath("bin"));
    const QString companion = recorder(dir, "bin/Hubwell");
    const QString caller = recorder(dir, "caller");
    Environment::setBinDirectory(dir.filePath("lib/lumivant"));  // the companion lives in bin beside lib
    ASSERT_EQ(Environment::getHWLPath(), companion);

    auto* o = new MainWindowOptions;
    o->hasFileControls = true;
    o->hasMenu = true;
    o->hasPartnerHelpButton = true;
    o->callerPath = caller;
    MainWindow w(nullptr, nullptr, o);
    w.form()->hwlButtonMainwindow->click();
    EXPECT_EQ(recorded(companion), "-c\nshow\n-p\n" + Environment::getLMVProductID() + "\n");

    // The partner's learn button starts the caller and ends the event loop with 1 (a Cancel in
    // the host); without a saved folder or an open file, the caller gets no argument.
    EXPECT_EQ(loopCodeAfterClicking(w.form()->learnButton), 1);
    EXPECT_EQ(recorded(caller), "");
    QFile::remove(caller + ".args");
    QSettings().setValue("sLastSaveFolder", "/photos/saved");
    EXPECT_EQ(loopCodeAfterClicking(w.form()->learnButton), 1);
    EXPECT_EQ(recorded(caller), "-last-used-photo-path:/photos/saved\n");

    // With a photograph open, the saved folder still comes first; without one, the folder of the
    // current photograph.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("shots")));
    ASSERT_TRUE(QFile::copy(photo("rocket.jpg"), dir.filePath("shots/r.jpg")));
    w.addFiles({dir.filePath("shots/r.jpg")});
    ASSERT_TRUE(waitFor([&] { return w.currentImage() != nullptr; }));
    QFile::remove(caller + ".args");
    EXPECT_EQ(loopCodeAfterClicking(w.form()->learnButton), 1);
    EXPECT_EQ(recorded(caller), "-last-used-photo-path:/photos/saved\n");
    QSettings().remove("sLastSaveFolder");
    QFile::remove(caller + ".args");
    EXPECT_EQ(loopCodeAfterClicking(w.form()->learnButton), 1);
    EXPECT_EQ(recorded(caller), "-last-used-photo-path:" + dir.filePath("shots") + "\n");
    EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST_F(HelpFixture, PrintingAsksForThePrinterOnceTheImageHasItsFullResolution)
{
    auto* o = new MainWindowOptions;
    o->hasFileControls = true;
    o->hasMenu = true;
    MainWindow w(nullptr, nullptr, o);
    QString shown;
    presetview::answerNextDialog([&shown](QDialog* d) {
        shown = d->metaObject()->className();
        d->reject();
    });
    w.form()->actionPrint->trigger();  // no image: nothing
    drain();
    EXPECT_EQ(shown, "");

    w.addFiles({photo("rocket.jpg")});
    ASSERT_TRUE(waitFor([&] {
        return w.currentImage() && w.currentImage()->loadStatus() == LmvImage::EDITED_LOADED && !w.pageLoading();
    }));
    w.form()->actionPrint->trigger();
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, "QPrintDialog");
    EXPECT_TRUE(w.currentImage()->availableImages().testFlag(LmvImage::ORIGINAL_FULL_RES));
}

}  // namespace

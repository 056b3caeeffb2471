// The looks browser over a photograph: user looks in two groups of the looks folder (tables
// written by the looks generator), one of them a favourite, rendered as pictures with the staged
// engine; with the looks panel and the floating strength panel beside it. With LMV_CAPTURE_DIR
// set each is written there as a PNG, for looking at.
#include "Environment.h"
#include "FloatingWidget.h"
#include "LoaderTestHelpers.h"
#include "LooksModel.h"
#include "LooksViewWidget.h"
#include "LooksWidget.h"
#include "ThumbnailCategoryView.h"
#include "ThumbnailWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPalette>
#include <QSettings>
#include <QTest>
#include <QStyleFactory>

using namespace loadertest;

namespace {

void save(QWidget& widget, const char* name)
{
    const QString dir = qEnvironmentVariable("LMV_CAPTURE_DIR");
    if (!dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

LookGroup* userGroup(const QString& name, const QStringList& tables)
{
    const QString folder = Environment::looksLocation() + "Output/" + name;
    QDir().mkpath(folder);
    for (const QString& t : tables)
        QFile::copy(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/lut/finishing/") + t + ".cube",
                    folder + "/" + t + ".cube");
    return LookGroup::fromPath(Environment::looksLocation(), "Output/" + name, QString());
}

// The test's groups and their looks (a group does not own its looks), freed when it goes: made
// before the browser that shows them, so the browser goes first.
struct OwnedGroups {
    ~OwnedGroups()
    {
        for (LookGroup* group : groups)
            qDeleteAll(group->looks());
        qDeleteAll(groups);
    }
    QList<LookGroup*> groups;
};

bool rendered(const LooksModel& m)
{
    for (int g = 0; g < m.rowCount(); ++g)
        for (int i = 0; i < m.rowCount(m.index(g, 0)); ++i) {
            Look* look = m.index(i, 0, m.index(g, 0)).data(Qt::UserRole + 1).value<Look*>();
            if (!look || look->loadingIndicator() || look->thumbnail().isNull())
                return false;
        }
    return true;
}

TEST(LooksCapture, BrowserShowsLooksOfAPhotographWithAFavourite)
{
    useStagedEngine();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, QColor(42, 42, 42));
    p.setColor(QPalette::Base, QColor(34, 34, 34));
    p.setColor(QPalette::Button, QColor(52, 52, 52));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, QColor(220, 220, 220));
    QApplication::setPalette(p);
    QSettings().remove(QStringLiteral("favorite-looks"));
    QSettings().remove(QStringLiteral("LooksPanelView"));

    OwnedGroups owned;
    owned.groups = {userGroup("Warm Tones", {"temperature-plus", "saturation-plus", "vibrance-plus"}),
                    userGroup("Cool Tones", {"temperature-minus", "tint-minus", "neutral-density", "saturation-minus"})};
    const QList<LookGroup*>& groups = owned.groups;
    LooksViewWidget browser;
    browser.setOutputLooks(groups);
    browser.resize(300, 900);
    LooksModel* m = browser.model();
    for (LookGroup* g : groups)
        g->expand();
    browser.addLookToFavorites(groups[0]->looks().at(1), true);
    browser.model()->index(0, 0).data(Qt::UserRole + 1).value<LookGroup*>()->expand();
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    browser.startThumbnailsProcessing(photo("rocket.jpg"), nullptr);
    ASSERT_TRUE(waitFor([&] { return rendered(*m); }));
    m->setCurrentLook(m->indexForLook(groups[1]->looks().at(0)));
    drain();

    // The tables act: two looks of the same photograph give different pictures.
    const QImage a = groups[0]->looks().at(0)->thumbnail(), b = groups[1]->looks().at(0)->thumbnail();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
    EXPECT_EQ(m->rowCount(m->findGroup(Environment::FavoritesName())), 1);
    save(browser, "looks-browser.png");

    LooksWidget panel;
    panel.setLooksModel(m);
    m->setCurrentLook(m->indexForLook(groups[1]->looks().at(0)));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(panel.findChild<QWidget*>("lookComboBox")->isEnabled());
    EXPECT_EQ(panel.findChild<QComboBox*>("lookComboBox")->currentText(), QStringLiteral("neutral-density"));
    save(panel, "looks-panel.png");

    FloatingWidget floating;
    floating.setUber(100);
    floating.setLooks(80);
    floating.setLooksVisible(true);
    floating.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floating));
    save(floating, "floating-strength.png");
    m->thumbnailProcessor()->stop(true);
}

}  // namespace

// The EXIF panel, its heads-up display and the metadata set panel over versions of photographs in
// a catalogue on disk: rows built from a set's keys, editing only while the hot version is shown,
// following the hot version and the pointer, the set chosen per dock panel across a restart.
// With LMV_SCREENSHOT_DIR set, the set panel in its dock panel, the heads-up display over a
// thumbnail and the keyword panel over three selected versions are written there as PNG files.
#include "MetadataFixture.h"
#include "../../Kit/tests/UiDrain.h"

#include "UI/Metadata/ButtonPropertyCells.h"
#include "UI/Metadata/CExifHud.h"
#include "UI/Panels/CIconButton.h"
#include "UI/Metadata/CExifWidget.h"
#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Metadata/CKeywordPropertyCell.h"
#include "UI/Metadata/CLabelPropertyCell.h"
#include "UI/Metadata/CMetadataWidget.h"
#include "UI/Metadata/CMultiLinePropertyCell.h"
#include "UI/Metadata/CSingleLinePropertyCell.h"
#include "UI/Metadata/CComboPropertyCell.h"
#include "UI/Metadata/CDateTimePropertyCell.h"
#include <QDateTimeEdit>
#include "UI/Panels/DWidget.h"
#include "UI/Metadata/KeywordSettingsWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace metafixture;

// Definition of the list the fixture declares. Screenshots is the one test below that assigns it;
// the others leave it as they find it.
QList<DbID> metafixture::g_selected;

// Supplied by the test binary so that code asking for the selection gets g_selected without a main
// window. The flag is ignored. Linking the program's own definition as well would define the
// member twice.
QList<DbID> GlobalsServices::topWindowVersions(bool)
{
    return g_selected;
}

namespace {

// The panels at rest: what the changes posted delivered, the tasks they started done.
void settle() { drainUi(); }

// An unset variable gives an empty string, which saveShot takes as "write nothing". The
// environment is read again at each call.
QString shotDir()
{
    return QString::fromLocal8Bit(qgetenv("LMV_SCREENSHOT_DIR"));
}

// QPixmap::save does not create directories, so the directory has to exist beforehand. The result
// of the save is not checked: a picture that can't be written does not fail the test.
void saveShot(const QPixmap& shot, const char* name)
{
    if (!shotDir().isEmpty())
        shot.save(shotDir() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Puts the globals into a known state before each test and builds set managers on request. Tests
// call makeSets before constructing the widget that is to find the sets, because the widgets reach
// them through globals->iptcDataManager.
class MetadataPanels : public Metadata
{
protected:
    void SetUp() override
    {
        Metadata::SetUp();
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        // Removing a group name from the settings drops all keys below it. The set panel stores
        // its chosen set there, so a choice left by an earlier test would otherwise win over the
        // expected "Default".
        globals->settings.remove(QStringLiteral("LastRun"));
        // The name the heads-up display looks for first. One test supplies a set called Small,
        // another leaves it out on purpose to get the first set instead.
        globals->exifToolIptcDataSet = BString("Small");
        // The hover tests depend on this being on, and SetPanelOutsideADockPanel turns it off, so
        // it is put back for each test.
        globals->metadataViewerUpdatesOnMouseOver = true;
    }
    void TearDown() override
    {
        // The global is a borrowed pointer. It is cleared before the manager is destroyed, so that
        // nothing running during the destruction or the base teardown reaches a dead manager
        // through it.
        globals->iptcDataManager = nullptr;
        manager.reset();
        Metadata::TearDown();
    }

    // The set manager of the globals, with sets of the given names and keys, in order.
    CIptcDataSetController* makeSets(const QList<QPair<QString, QStringList>>& sets)
    {
        // A manager from an earlier call is destroyed here, while the global still points to it
        // until the next line. Pointers obtained from the old manager must not be used afterwards.
        manager.reset(new CIptcDataManager);
        globals->iptcDataManager = manager.get();
        CIptcDataSetController* controller = manager->setController();
        // Whatever sets a new manager starts with are removed from the front until none is left.
        // The tests rely on this: combo box indices and "the first set" then refer exactly to the
        // names passed in.
        while (controller->setCount() > 0)
            controller->doRemoveSet(controller->getSet(0));
        for (const auto& s : sets)
            addSet(controller, s.first, s.second);
        return controller;
    }
    // The fields go in after the set: adding it keeps it in step with the field tree, which
    // fills only once the manager window is shown.
    void addSet(CIptcDataSetController* controller, const QString& name, const QStringList& keys)
    {
        auto* set = new CIptcDataSet(name);
        // Position -1 appends. SetPanelRemembersItsSetPerDockPanel depends on it: a set added last
        // must slide into the index of the one removed before it.
        controller->doAddSet(set, -1);
        setKeys(set, keys);
    }
    // Replaces the fields of a set with those of the given keys. Widgets already showing the set
    // are not told by this helper, so a test that edits a live set emits setDataChanged itself
    // afterwards.
    void setKeys(CIptcDataSet* set, const QStringList& keys)
    {
        QStringList paths;
        for (const QString& key : keys) {
            CIptcData* node = manager->dataController()->findIptcData(key);
            // A key the field tree knows is stored with its full path. One it doesn't know gets a
            // bare leading semicolon, so "tag" becomes ";tag" if it is not in the tree, and taking
            // the part after the last semicolon still yields "tag".
            paths << (node ? node->internalPath() : QLatin1Char(';') + key);
        }
        // One call replaces the whole list, so fields the set had before do not survive.
        set->setIptcDataList(paths);
    }

    // Copies of a photograph of the test data with a camera's EXIF block and IPTC fields, imported.
    QList<DbID> importRealPhotos(const QString& photo, int count)
    {
        QFile in(QStringLiteral(LMV_TESTDATA_DIR "/photos/") + photo);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        // Read once and copied for each file, so that every copy gets its segments inserted into
        // the untouched photograph and not on top of the previous copy's.
        const QByteArray original = in.readAll();
        const QString from = dir.path() + QStringLiteral("/real");
        QDir().mkpath(from);
        for (int i = 0; i < count; ++i) {
            QByteArray jpeg = original;
            const QByteArray tiff = exifBlock(QStringLiteral("Acme"), QStringLiteral("Cam One"), 1,
                                              QStringLiteral("2021:06:05 10:20:30"));
            QByteArray app1("\xFF\xE1", 2);
            // A JPEG segment length counts its own two bytes but not the FF E1 marker: 2 for the
            // length, 6 for the identifier, then the TIFF data. It is written high byte first.
            // With 100 bytes of TIFF the length is 108, stored as 00 6C. The field has 16 bits, so
            // the block must stay below 64 KB.
            const int length = 2 + 6 + tiff.size();
            app1.append(char((length >> 8) & 0xff)).append(char(length & 0xff));
            // The explicit size 6 is needed because the identifier ends in two zero bytes;
            // appended as a plain C string it would stop after "Exif".
            app1.append("Exif\0\0", 6).append(tiff);
            // Offset 2 is just behind the start-of-image marker FF D8, which must remain first in
            // the file. The IPTC segment goes in ahead of the EXIF one. Dataset 25 is repeated
            // because IPTC stores one keyword per entry; 105 is the headline and 90 the city.
            jpeg.insert(2, iptcSegment({{25, "launch"}, {25, "rocket"}, {105, "Lift-off"}, {90, "Cape"}}) + app1);
            // Numbered from 1, and the query below sorts by file name, so the returned ids follow
            // the order of the copies. That holds up to nine: as text, launch-10 sorts before
            // launch-2.
            QFile out(from + QStringLiteral("/launch-%1.jpg").arg(i + 1));
            // The size comparison catches a short write. The file is closed when it goes out of
            // scope at the end of the pass, so its data is flushed before the import reads it.
            EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(jpeg) == jpeg.size());
        }
        const QString lib = dir.path() + QStringLiteral("/lib-real");
        QDir().mkpath(lib);
        const unsigned long long container = containerFor(lib, db);
        ImportSettings s = settings(1, container, db);
        s.importPath = from;
        PresetAnswer abortQuestions(ImportProblemMessage::Abort);
        EXPECT_EQ(runJob(newJob(s, db)), 0);
        QList<DbID> ids;
        BSqlQuery q(db, false);
        // The name pattern limits the result to the photographs written above, whatever else the
        // catalogue contains. There is one row per version, so the count also shows whether an
        // import made more or fewer versions than files.
        EXPECT_TRUE(q.exec(QStringLiteral("select v.id from Version v join MasterFile m on v.masterID = m.id where "
                                          "m.filename like 'launch-%' order by m.filename")));
        while (q.next())
            ids.append(DbID(db, q.value(0).toULongLong()));
        // Tests look at the number of undo steps, so anything the import may have left on the
        // stack is dropped before the ids are handed out.
        stack()->clear();
        return ids;
    }

    // One "class:key" string per cell, in row order. The class comes from the virtual
    // metaObject(), so it is the most derived class carrying Q_OBJECT; a subclass without that
    // macro would be reported under its base's name.
    static QStringList cellKinds(const CExifWidget& panel)
    {
        QStringList kinds;
        for (IPropertyCell* c : panel.cells())
            kinds << QString::fromLatin1(c->metaObject()->className()) + QLatin1Char(':') + c->property();
        return kinds;
    }

    // Owns the manager that globals->iptcDataManager points to. It stays null in tests that don't
    // call makeSets.
    std::unique_ptr<CIptcDataManager> manager;
};

} // namespace

// ---- the EXIF panel ----

TEST_F(MetadataPanels, RowsFollowTheKeysAndSkipUnknownOnes)
{
    // The key is what follows the last semicolon. A path ending in a semicolon gives an empty key,
    // and a path without one is the key itself.
    EXPECT_EQ(CExifWidget::keyOfPath(";IPTC;Headline"), "Headline");
    EXPECT_EQ(CExifWidget::keyOfPath("IPTC;"), "");
    EXPECT_EQ(CExifWidget::keyOfPath("rating"), "rating");
    CExifWidget panel;
    LogCapture log;
    // Fourteen keys go in and twelve cells come out: "bogus" and the empty key from "IPTC;" have
    // no control type. Each is logged and skipped without ending the loop over the keys after it.
    panel.setExifProperties({"Headline", "bogus", CExifWidget::keyOfPath("IPTC;"), "City", "description",
                             "keywordlist", "rating", "label", "tag", "Date", "lens", "TIFFTAG_MAKE", "GPSLatitude",
                             "filename"});
    EXPECT_EQ(log.lines().filter("failed to find controlType for").size(), 2) << log.lines().join('|').toStdString();
    EXPECT_TRUE(log.lines().contains("failed to find controlType for  \"bogus\"")) << log.lines().join('|').toStdString();
    EXPECT_EQ(cellKinds(panel),
              (QStringList{"CSingleLinePropertyCell:Headline", "CSingleLinePropertyCell:City",
                           "CMultiLinePropertyCell:description", "CKeywordPropertyCell:keywordlist",
                           "CRatingPropertyCell:rating", "CLabelControlPropertyCell:label",
                           "CTagControlPropertyCell:tag", "CDateTimePropertyCell:Date", "CComboPropertyCell:lens",
                           "IPropertyCell:TIFFTAG_MAKE", "IPropertyCell:GPSLatitude", "IPropertyCell:filename"}));
    // Packed rows: each cell's widgets on the row after the one before, nothing left empty.
    for (int i = 0; i < panel.cells().size(); ++i) {
        // The position is looked up through the value widget, which sits in column 1. A skipped
        // key that still used up a row would make the row number run ahead of the cell index.
        int row = -1, column = -1, rs = 0, cs = 0;
        panel.grid()->getItemPosition(panel.grid()->indexOf(panel.cells()[i]->valueWidget()), &row, &column, &rs, &cs);
        EXPECT_EQ(row, i);
        EXPECT_EQ(column, 1);
    }
    // The row after the last cell takes the stretch, so spare height collects below the rows
    // instead of spreading them apart.
    EXPECT_EQ(panel.grid()->rowStretch(panel.cells().size()), 100);
    EXPECT_EQ(qobject_cast<QLabel*>(panel.cells()[0]->propertyWidget())->text(), "Headline:");

    // A second call replaces the rows rather than adding to them. The height is the plain sum of
    // the rows: 17 for each single-line one, 61 for the multi-line and the keyword one, 156 in
    // all.
    panel.setExifProperties({"Headline", "City", "description", "keywordlist"});
    EXPECT_EQ(panel.sizeHint().height(), 17 + 17 + 61 + 61);
    panel.setExifProperties({});
    EXPECT_EQ(panel.sizeHint().height(), 0);
}

TEST_F(MetadataPanels, OnlyTheHotVersionIsEditable)
{
    const QList<DbID> v = importPhotos(2);
    CExifWidget panel;
    panel.setExifProperties({"Headline", "rating", "keywordlist"});
    // Shown before the hot version is set, because a hidden panel merely notes the id and loads
    // nothing until it appears.
    panel.show();
    Commander::instance()->setHotness(version(v[0]));
    auto* headline = qobject_cast<CSingleLinePropertyCell*>(panel.cells()[0]);
    auto* rating = qobject_cast<CRatingPropertyCell*>(panel.cells()[1]);
    ASSERT_TRUE(headline && rating);
    EXPECT_EQ(headline->editor()->text(), "Headline 0");
    EXPECT_FALSE(headline->editor()->isReadOnly());
    EXPECT_FALSE(rating->isReadOnly());

    // Hovering changes what is shown but not what is hot: v[0] stays hot while the panel displays
    // v[1], and that difference is what locks the cells.
    Commander::instance()->sendMouseHover(v[1], QPointF(3, 4));
    EXPECT_EQ(panel.shownId(), v[1]);
    EXPECT_EQ(headline->editor()->text(), "Headline 1");
    EXPECT_TRUE(headline->editor()->isReadOnly());
    EXPECT_TRUE(rating->isReadOnly());
    // Two routes to a write are tried on the locked cells. setText does not emit editingFinished,
    // so the slot is called by hand as if the user had left the field. Neither route may put a
    // step on the undo stack.
    rating->button(4)->click();
    headline->editor()->setText("not written");
    headline->lineEditEditingFinished();
    EXPECT_EQ(stack()->count(), 0);

    // Back over the hot one: editable again, and an edit is one step of that version.
    Commander::instance()->sendMouseHover(v[0], QPointF(3, 4));
    EXPECT_FALSE(headline->editor()->isReadOnly());
    rating->button(4)->click();
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(single(v[0], "rating"), "4");
    EXPECT_EQ(singleFromDisk(v[0], "rating"), "4");
    stack()->undo();
    // The undo has to reach the file as well as the catalogue; "0" is the rating it held before
    // the click.
    EXPECT_EQ(singleFromDisk(v[0], "rating"), "0");
}

TEST_F(MetadataPanels, HeadsUpPanelShowsTypedTextAsLabels)
{
    const QList<DbID> v = importPhotos(1);
    CExifWidget panel;
    // Switched on before the keys are given, so the cells are built for the floating form.
    // Headline, Date and lens then become plain label cells, while the other five keep the types
    // they have in the docked panel.
    panel.setFloating(true);
    panel.setExifProperties({"Headline", "Date", "lens", "description", "keywordlist", "rating", "label", "tag"});
    EXPECT_EQ(cellKinds(panel),
              (QStringList{"IPropertyCell:Headline", "IPropertyCell:Date", "IPropertyCell:lens",
                           "CMultiLinePropertyCell:description", "CKeywordPropertyCell:keywordlist",
                           "CRatingPropertyCell:rating", "CLabelControlPropertyCell:label",
                           "CTagControlPropertyCell:tag"}));
    panel.show();
    Commander::instance()->setHotness(version(v[0]));
    auto* rating = qobject_cast<CRatingPropertyCell*>(panel.cells()[5]);
    EXPECT_FALSE(rating->isReadOnly()) << "the hot version is editable in the heads-up display too";
    EXPECT_EQ(qobject_cast<QLabel*>(panel.cells()[0]->valueWidget())->text(), "Headline 0");
}

TEST_F(MetadataPanels, MouseOverCanBeSwitchedOff)
{
    const QList<DbID> v = importPhotos(2);
    CExifWidget panel;
    panel.setExifProperties({"Headline"});
    panel.show();
    panel.setUpdateOnMouseOver(false);
    Commander::instance()->sendMouseHover(v[1], QPointF());
    // With mouse-over off, the hover is ignored altogether; there was no hot version to show
    // either, so the panel stays without one.
    EXPECT_TRUE(panel.version().isNull());

    // Switching off without a hot version empties the panel; with one it keeps what it shows.
    panel.setUpdateOnMouseOver(true);
    Commander::instance()->sendMouseHover(v[1], QPointF());
    EXPECT_EQ(panel.shownId(), v[1]);
    panel.setUpdateOnMouseOver(false);
    EXPECT_TRUE(panel.version().isNull());
    EXPECT_TRUE(qobject_cast<CSingleLinePropertyCell*>(panel.cells()[0])->editor()->text().isEmpty());
    panel.setUpdateOnMouseOver(true);
    Commander::instance()->setHotness(version(v[0]));
    // The hover moves the panel from the hot v[0] to v[1]. Switching mouse-over off afterwards
    // leaves v[1] in place and does not jump back to v[0].
    Commander::instance()->sendMouseHover(v[1], QPointF());
    panel.setUpdateOnMouseOver(false);
    EXPECT_EQ(panel.shownId(), v[1]);
    EXPECT_EQ(qobject_cast<CSingleLinePropertyCell*>(panel.cells()[0])->editor()->text(), "Headline 1");
}

TEST_F(MetadataPanels, HiddenPanelLoadsWhenShown)
{
    const QList<DbID> v = importPhotos(1);
    CExifWidget panel;
    panel.setExifProperties({"Headline"});
    Commander::instance()->setHotness(version(v[0]));
    // While hidden, the panel keeps the id as pending and has no version loaded.
    EXPECT_TRUE(panel.version().isNull());
    EXPECT_EQ(panel.pendingId(), v[0]);
    // The check follows without draining events, so the pending version has to be loaded within
    // show() itself.
    panel.show();
    EXPECT_EQ(panel.shownId(), v[0]);
    EXPECT_EQ(qobject_cast<CSingleLinePropertyCell*>(panel.cells()[0])->editor()->text(), "Headline 0");
}

TEST_F(MetadataPanels, IdsOfNoVersionShowNothing)
{
    const QList<DbID> v = importPhotos(1);
    CExifWidget panel;
    panel.setExifProperties({"Headline", "rating"});
    panel.show();
    // A real version is shown first. Otherwise the empty cells at the end could just be the state
    // the panel started in, and would not prove that the unknown id cleared it.
    Commander::instance()->sendMouseHover(v[0], QPointF());
    Commander::instance()->sendMouseHover(DbID(db, 987654), QPointF());
    EXPECT_TRUE(panel.version().isNull());
    EXPECT_TRUE(qobject_cast<CSingleLinePropertyCell*>(panel.cells()[0])->editor()->text().isEmpty());
    EXPECT_TRUE(qobject_cast<CRatingPropertyCell*>(panel.cells()[1])->isReadOnly());
}

// ---- the heads-up display ----

TEST_F(MetadataPanels, HeadsUpDisplayFollowsItsSetAndThePointer)
{
    const QList<DbID> v = importPhotos(1);
    // Small is placed second on purpose: a display that simply took the first set would come up
    // with Other.
    CIptcDataSetController* sets = makeSets({{"Other", {"City"}}, {"Small", {"Headline", "rating"}}});
    CExifHud hud;
    EXPECT_EQ(hud.objectName(), "dorrin.exifHud");
    EXPECT_EQ(hud.setName(), "Small");
    EXPECT_TRUE(hud.panel()->isFloating());
    EXPECT_EQ(hud.panel()->properties(), (QStringList{"Headline", "rating"}));

    hud.show();
    Commander::instance()->setHotness(version(v[0]));
    const QString title = hud.windowTitle();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(title, hud.panel()->title());
    // Clearing the hot version empties the cells and keeps the title.
    Commander::instance()->setHotness(AssetPtr<VersionAsset>());
    EXPECT_EQ(hud.windowTitle(), title);
    EXPECT_TRUE(qobject_cast<QLabel*>(hud.panel()->cells()[0]->valueWidget())->text().isEmpty());

    // Renames: of the shown set, the preference follows; of another, nothing.
    sets->setItemName(sets->findSet("Other"), "Else");
    // SetUp assigned the member in the globals and not the stored setting, so an empty value here
    // means that renaming the other set wrote nothing.
    EXPECT_EQ(globals->settings.value("/Preferences/Display/exifToolIptcDataSet").toString(), QString());
    sets->setItemName(sets->findSet("Small"), "Tiny");
    EXPECT_EQ(hud.setName(), "Tiny");
    EXPECT_EQ(globals->settings.value("/Preferences/Display/exifToolIptcDataSet").toString(), "Tiny");
    EXPECT_EQ(QString(globals->exifToolIptcDataSet), "Tiny");

    // Edits of the shown set rebuild it; the removed set gives way to the first one.
    CIptcDataSet* tiny = sets->findSet("Tiny");
    // Changing the fields is not enough for the display to react; the rebuild comes from the
    // signal emitted next.
    setKeys(tiny, {"Headline", "City", "tag"});
    emit sets->setDataChanged(tiny);
    EXPECT_EQ(hud.panel()->properties(), (QStringList{"Headline", "City", "tag"}));
    sets->doRemoveSet(tiny);
    // Makes the display look up its set again. The preferred name Tiny no longer matches one, so
    // it falls back to the first set, which is now called Else.
    sets->preferencesChanged();
    EXPECT_EQ(hud.setName(), "Else");
    EXPECT_EQ(hud.panel()->properties(), (QStringList{"City"}));

    // The pointer: a move over any widget puts the display 20 pixels right of and below it.
    QLabel thumb("thumbnail");
    thumb.resize(200, 150);
    thumb.move(40, 60);
    thumb.show();
    // The label's window has to be placed before its coordinates are mapped to the screen, or the
    // expected position would be worked out from a stale one.
    settle();
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 25), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the position can be checked on the next line. With the
    // label's corner at 40,60 on the screen, the point 30,25 is at 70,85 and the display goes to
    // 90,105.
    QCoreApplication::sendEvent(&thumb, &move);
    EXPECT_EQ(hud.pos(), thumb.mapToGlobal(QPoint(30, 25)) + QPoint(20, 20));
    QMouseEvent own(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Called directly to see the return value: true swallows the event, false lets the widget
    // under the pointer have it.
    EXPECT_TRUE(hud.eventFilter(hud.panel(), &own)) << "moves over the display itself are its own";
    EXPECT_FALSE(hud.eventFilter(&thumb, &own));
    hud.hide();
    const QPoint still = hud.pos();
    QCoreApplication::sendEvent(&thumb, &move);
    // The first move repeats the point where the display already is, so it could not reveal a
    // display that still follows. This second one, at a different point, can.
    QMouseEvent far(QEvent::MouseMove, QPointF(90, 90), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&thumb, &far);
    EXPECT_EQ(hud.pos(), still) << "a hidden display stays";
}

TEST_F(MetadataPanels, HeadsUpDisplayWithoutSetsKeepsItsRows)
{
    // The display must also be constructible with no set manager at all; it then has no rows.
    globals->iptcDataManager = nullptr;
    CExifHud bare;
    EXPECT_TRUE(bare.panel()->properties().isEmpty());
    CIptcDataSetController* sets = makeSets({{"Solo", {"City"}}});
    CExifHud hud;
    EXPECT_EQ(hud.setName(), "Solo") << "no set named Small: the first";
    sets->doRemoveSet(sets->findSet("Solo"));
    // No set is left to choose from. The update keeps the rows already built instead of emptying
    // the display.
    hud.updateWidget();
    EXPECT_EQ(hud.panel()->properties(), QStringList{"City"});
}

// ---- the metadata set panel ----

TEST_F(MetadataPanels, SetPanelRemembersItsSetPerDockPanel)
{
    CIptcDataSetController* sets =
        makeSets({{"First", {"City"}}, {"Default", {"Headline"}}, {"Third", {"Headline", "City", "Country"}}});
    // Builds a dock panel with a set panel inside. The settings group and the object name are
    // assigned before showing, because together they form the key of the stored choice: "Metadata"
    // and "sets" give LastRun/Metadata/sets.
    auto make = [](const char* group, const char* name) {
        auto dock = std::make_unique<DWidget>(nullptr, "dock");
        dock->settingsGroup = BString(group);
        auto* content = new CMetadataWidget;
        content->setObjectName(QString::fromLatin1(name));
        dock->setWidget(content);
        dock->resize(320, 260);
        return dock;
    };
    {
        // Lives in its own block so that the dock panel and its content are destroyed at the end
        // of it. The panel made later under the same names then has just the settings to learn the
        // choice from, as after a restart.
        auto dock = make("Metadata", "sets");
        dock->show();
        auto* panel = qobject_cast<CMetadataWidget*>(dock->widget());
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->registryKey(), "LastRun/Metadata/sets");
        EXPECT_EQ(dock->titleWidget(), panel->comboBox()) << "the drop-down sits in the header";
        EXPECT_TRUE(panel->comboBox()->isVisible());
        EXPECT_EQ(panel->comboBox()->count(), 3);
        EXPECT_EQ(panel->comboBox()->currentText(), "Default") << "no stored choice: the set named Default";
        EXPECT_EQ(panel->panel()->properties(), QStringList{"Headline"});
        // Changing the index in code has the same effect as a user's choice: the name is stored at
        // once and the rows are rebuilt.
        panel->comboBox()->setCurrentIndex(2);
        EXPECT_EQ(globals->settings.value("LastRun/Metadata/sets/LastSelected").toString(), "Third");
        EXPECT_EQ(panel->panel()->properties(), (QStringList{"Headline", "City", "Country"}));
        // Three single-line rows: 51 high, so the panel is held between 81 and 132.
        EXPECT_EQ(panel->panel()->sizeHint().height(), 51);
        EXPECT_EQ(panel->maximumHeight(), 132);
        EXPECT_EQ(panel->minimumHeight(), 81);
        // The dock panel is 260 high and has room for more, but the set panel stops at its
        // maximum.
        EXPECT_EQ(panel->height(), 132);
        EXPECT_EQ(panel->form().btnManage->text(), "Manage...");
    }
    // A second dock panel keeps its own choice; the first one's survives a restart.
    {
        // Same object name, different settings group, hence a different key. The choice of Third
        // made above must not leak into it.
        auto other = make("Library", "sets");
        other->show();
        EXPECT_EQ(qobject_cast<CMetadataWidget*>(other->widget())->comboBox()->currentText(), "Default");
    }
    auto dock = make("Metadata", "sets");
    dock->show();
    auto* panel = qobject_cast<CMetadataWidget*>(dock->widget());
    EXPECT_EQ(panel->comboBox()->currentText(), "Third");

    // Renaming the chosen set keeps it chosen; editing another set does not reload.
    sets->setItemName(sets->findSet("Third"), "Renamed");
    EXPECT_EQ(panel->comboBox()->currentIndex(), 2);
    EXPECT_EQ(panel->comboBox()->currentText(), "Renamed");
    setKeys(sets->findSet("First"), {"Country"});
    // The signal names the set that changed. The panel compares it with its chosen one, so its
    // rows stay as they are here, whereas the same signal for Renamed below rebuilds them.
    emit sets->setDataChanged(sets->findSet("First"));
    EXPECT_EQ(panel->panel()->properties(), (QStringList{"Headline", "City", "Country"}));
    setKeys(sets->findSet("Renamed"), {"City"});
    emit sets->setDataChanged(sets->findSet("Renamed"));
    EXPECT_EQ(panel->panel()->properties(), QStringList{"City"});

    // Removing the chosen set: the set at its index, else the first.
    addSet(sets, "Fourth", {"Credit"});
    // The order is First, Default, Renamed, Fourth. Removing index 2 moves Fourth into its place
    // and it becomes the choice. Removing Fourth as well leaves two sets, so index 2 is past the
    // end and the first set is taken, not the one named Default.
    sets->doRemoveSet(sets->findSet("Renamed"));
    EXPECT_EQ(panel->comboBox()->currentText(), "Fourth");
    EXPECT_EQ(panel->panel()->properties(), QStringList{"Credit"});
    sets->doRemoveSet(sets->findSet("Fourth"));
    EXPECT_EQ(panel->comboBox()->currentText(), "First");
    EXPECT_EQ(panel->panel()->properties(), QStringList{"Country"});
}

TEST_F(MetadataPanels, SetPanelOutsideADockPanel)
{
    makeSets({{"First", {"City"}}, {"Default", {"Headline"}}});
    CMetadataWidget panel;
    panel.show();
    EXPECT_TRUE(panel.registryKey().isEmpty());
    EXPECT_FALSE(panel.comboBox()->isVisible());
    // Without a dock panel there is no key to read a choice from, and the first set is taken even
    // though one named Default exists.
    EXPECT_EQ(panel.comboBox()->currentText(), "First");
    panel.comboBox()->setCurrentIndex(1);
    EXPECT_FALSE(globals->settings.contains("LastRun/"));
    // childGroups lists the top-level groups that hold keys, so this catches a choice stored under
    // any name below LastRun.
    EXPECT_TRUE(globals->settings.childGroups().filter("LastRun").isEmpty());
    EXPECT_EQ(panel.panel()->properties(), QStringList{"Headline"});
    // The mouse-over preference reaches the panel when the controller announces it.
    globals->metadataViewerUpdatesOnMouseOver = false;
    // Assigning the global alone does not reach the panel; it picks up the new value when the
    // controller sends this signal.
    globals->iptcDataManager->setController()->preferencesChanged();
    EXPECT_FALSE(panel.panel()->updatesOnMouseOver());
}

// ---- the widgets as built ----

TEST_F(MetadataPanels, WidgetsAsBuilt)
{
    makeSets({{"Default", {"Headline"}}});
    CExifWidget panel;
    // The order of these keys fixes the indices used in the rest of the test: c[2] is the
    // description, c[3] the keywords, c[4] the date, c[5] the lens and c[6] the rating.
    panel.setExifProperties({"filename", "Headline", "description", "keywordlist", "Date", "lens", "rating", "label",
                             "tag"});
    EXPECT_EQ(panel.grid()->contentsMargins(), QMargins(2, 0, 2, 0));
    EXPECT_EQ(panel.grid()->horizontalSpacing(), 5);
    EXPECT_EQ(panel.grid()->verticalSpacing(), 2);
    EXPECT_EQ(panel.grid()->columnMinimumWidth(1), 100);
    QList<IPropertyCell*> c = panel.cells();
    ASSERT_EQ(c.size(), 9);
    // What is expected of one cell: the fixed height of its value widget, with -1 for a height
    // that is not checked, and the alignment of its name label.
    struct Row {
        int height;
        Qt::Alignment nameAlignment;
    };
    // One entry per key, in the same order. The two tall cells, description and keywordlist, have
    // their name at the top; beside the one-line cells it is centred vertically.
    const QList<Row> rows = {{16, Qt::AlignRight | Qt::AlignVCenter}, {16, Qt::AlignRight | Qt::AlignVCenter},
                             {-1, Qt::AlignRight | Qt::AlignTop},     {60, Qt::AlignRight | Qt::AlignTop},
                             {16, Qt::AlignRight | Qt::AlignVCenter}, {20, Qt::AlignRight | Qt::AlignVCenter},
                             {16, Qt::AlignRight | Qt::AlignVCenter}, {16, Qt::AlignRight | Qt::AlignVCenter},
                             {16, Qt::AlignRight | Qt::AlignVCenter}};
    for (int i = 0; i < c.size(); ++i) {
        // Adds the key to any failure message from this pass, since the line number alone would
        // not tell which of the nine cells failed.
        SCOPED_TRACE(c[i]->property().toStdString());
        auto* name = qobject_cast<QLabel*>(c[i]->propertyWidget());
        ASSERT_TRUE(name);
        EXPECT_EQ(name->objectName(), "MetadataLabel");
        EXPECT_EQ(name->alignment(), rows[i].nameAlignment);
        EXPECT_TRUE(name->text().endsWith(':'));
        EXPECT_EQ(name->toolTip() + ':', name->text());
        if (rows[i].height > 0) {
            EXPECT_EQ(c[i]->valueWidget()->minimumHeight(), rows[i].height);
            EXPECT_EQ(c[i]->valueWidget()->maximumHeight(), rows[i].height);
        }
        // isVisibleTo ignores that the panel itself has not been shown. A plain isVisible() would
        // be false here for that reason alone and would prove nothing about the cell.
        EXPECT_FALSE(c[i]->valueWidget()->isVisibleTo(&panel)) << "hidden until the first update";
    }
    auto* text = qobject_cast<CMultiLinePropertyCell*>(c[2]);
    EXPECT_EQ(text->multiLineWidget()->objectName(), "PropertyCellMultiLineWidget");
    EXPECT_EQ(text->multiLineWidget()->editor()->objectName(), "EXIFEdit");
    EXPECT_EQ(text->multiLineWidget()->editor()->height(), 48);
    EXPECT_FALSE(text->multiLineWidget()->editor()->acceptRichText());
    auto* keys = qobject_cast<CKeywordPropertyCell*>(c[3]);
    EXPECT_TRUE(keys->keywordWidget()->singleVersionMode());
    EXPECT_EQ(keys->keywordWidget()->objectName(), "keywordlist_custom");
    EXPECT_EQ(keys->keywordWidget()->keywordEdit()->objectName(), "KeywordTextEdit");
    EXPECT_EQ(keys->keywordWidget()->sizeHint(), QSize(100, 10));
    EXPECT_EQ(keys->keywordWidget()->basePriority(), 180000);
    auto* date = qobject_cast<CDateTimePropertyCell*>(c[4]);
    EXPECT_EQ(date->editor()->minimumDate(), QDate(1000, 1, 1));
    EXPECT_EQ(date->editor()->displayFormat(), QString(globals->dateFormat));
    auto* lens = qobject_cast<CComboPropertyCell*>(c[5]);
    EXPECT_EQ(lens->comboBox()->minimumContentsLength(), 25);
    auto* rating = qobject_cast<CRatingPropertyCell*>(c[6]);
    // Six buttons for the ratings 0 to 5. The index of a button equals its ID, so button(3) stands
    // for rating 3.
    ASSERT_EQ(rating->buttonCount(), 6);
    EXPECT_EQ(rating->button(3)->size(), QSize(14, 14));
    EXPECT_EQ(rating->button(3)->iconSize(), QSize(14, 14));
    EXPECT_EQ(rating->button(3)->property("ID").toInt(), 3);
    EXPECT_EQ(rating->button(3)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(static_cast<QBoxLayout*>(rating->valueWidget()->layout())->spacing(), 2);

    CMetadataWidget sets;
    EXPECT_EQ(sets.comboBox()->minimumContentsLength(), 11);
    EXPECT_EQ(sets.comboBox()->minimumWidth(), 50);
    EXPECT_EQ(sets.form().gridLayout->verticalSpacing(), 4);
    EXPECT_EQ(sets.form().scrollArea->widget(), sets.panel());
    EXPECT_EQ(sets.objectName(), "SimpleMetaDataSetsWidget");
    // The click returns only if the window is opened without a modal loop of its own. It is hidden
    // again two lines down so that it does not stay open into later tests.
    sets.form().btnManage->click();
    EXPECT_TRUE(manager->view()->isVisible()) << "Manage... opens the set manager window";
    manager->view()->hide();
    EXPECT_EQ(CExifHud::pointerOffset(), QPoint(20, 20));
}

// ---- pictures for a person to look at ----

TEST_F(MetadataPanels, Screenshots)
{
    const QList<DbID> v = importRealPhotos(QStringLiteral("rocket.jpg"), 3);
    ASSERT_EQ(v.size(), 3);
    // Seeding a keyword adds to those a version already has. v[0] ends up with launch and rocket
    // from the file, sky, and "night;flight"; the other two have crowd in place of the last.
    seed(v, "keywordlist", "sky");
    seed({v[0]}, "keywordlist", "night;flight");
    seed({v[1], v[2]}, "keywordlist", "crowd");
    seed({v[0]}, "rating", "4");
    seed({v[0]}, "label", "3");
    seed({v[0]}, "tag", "1");
    // The ampersand and the less-than sign are there to be looked at in the picture: they should
    // appear as typed and not be taken as markup.
    seed({v[0]}, "description", "A launch at dusk & its trail < a mile");
    makeSets({{"Default", {"filename", "Headline", "City", "description", "keywordlist", "rating", "label", "tag",
                           "Date", "TIFFTAG_MAKE", "TIFFTAG_MODEL"}},
              {"Small", {"filename", "Headline", "rating", "label", "tag", "keywordlist", "TIFFTAG_MODEL"}}});
    // The selection the keyword panel at the end of this test works on. It has to be in place
    // before that panel loads.
    g_selected = v;

    // The set panel in a dock panel, its drop-down in the header.
    DWidget dock(nullptr, "dock");
    dock.settingsGroup = BString("Metadata");
    auto* sets = new CMetadataWidget;
    sets->setObjectName("MetadataSets");
    dock.setWidget(sets);
    dock.resize(360, 470);
    dock.show();
    Commander::instance()->setHotness(version(v[0]));
    settle();
    EXPECT_EQ(dock.titleWidget(), sets->comboBox());
    // Index 4 is the keywordlist row of the Default set. value() yields null for an index out of
    // range, so a missing row ends in the assertion below and not in a crash.
    auto* keywords = qobject_cast<CKeywordPropertyCell*>(sets->panel()->cells().value(4));
    ASSERT_TRUE(keywords);
    // Keywords are listed alphabetically and separated by commas. The one seeded as "night;flight"
    // remains a single entry, written with a space after its semicolon.
    EXPECT_EQ(keywords->keywordWidget()->keywordEdit()->toPlainText(), "launch, night; flight, rocket, sky");
    saveShot(dock.grab(), "metadata_set_panel");
    // Taken off the screen so that it can't cover the thumbnail in the screen picture further
    // down.
    dock.hide();

    // The heads-up display over a thumbnail, following the pointer.
    QLabel thumb;
    thumb.setPixmap(QPixmap(QStringLiteral(LMV_TESTDATA_DIR "/photos/rocket.jpg")).scaledToWidth(320));
    // Placed in the corner because the screen picture covers just the top left 640 by 480 pixels.
    thumb.move(0, 0);
    thumb.show();
    settle();
    CExifHud hud;
    hud.setAlpha(1.0);
    hud.show();
    // Full opacity keeps the background from showing through the display in the pictures.
    hud.setWindowOpacity(1.0);
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 80), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&thumb, &move);
    // Two separate inputs: the mouse event above decides where the display goes, this call decides
    // which version it shows.
    Commander::instance()->sendMouseHover(v[0], QPointF(120, 80));
    settle();
    EXPECT_EQ(hud.pos(), thumb.mapToGlobal(QPoint(120, 80)) + QPoint(20, 20));
    saveShot(hud.grab(), "exif_hud");
    // There may be no screen at all, in which case this picture is left out. Unlike the grab of
    // the display alone, it shows the display lying over the thumbnail.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        saveShot(screen->grabWindow(0, 0, 0, 640, 480), "exif_hud_over_thumbnail");
    hud.hide();
    thumb.hide();

    // The keyword panel over three selected versions.
    QWidget frame;
    auto* layout = new QHBoxLayout(&frame);
    // Owned by the frame, which is destroyed at the end of the test and takes the panel with it.
    auto* panel = new KeywordSettingsWidget(QStringLiteral("keywordlist"), &frame);
    layout->addWidget(panel);
    frame.resize(360, 90);
    Commander::instance()->setHotness(version(v[0]));
    frame.show();
    settle();
    const QString html = panel->loadedText();
    // The colour tells whose keyword it is: the first is found on the hot version v[0] but not on
    // the others, crowd on the others but not on v[0]. Launch is on all three and is looked for as
    // plain text with its comma.
    EXPECT_TRUE(html.contains("<font color='#8DB98D'>night; flight</font>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<font color='#BC8B8D'>crowd</font>")) << html.toStdString();
    EXPECT_TRUE(html.contains("launch, ")) << html.toStdString();
    saveShot(frame.grab(), "keyword_panel_selection");
}

int main(int argc, char** argv)
{
    // The application object must exist before any test creates a widget or a pixmap, so it is set
    // up ahead of the test run.
    kwtest::app();
    ::testing::InitGoogleTest(&argc, argv);
    // The exit code is 0 if all tests passed and 1 otherwise, which is how a test runner learns
    // the result.
    return RUN_ALL_TESTS();
}

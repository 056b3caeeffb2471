/*
 * Gives widget tests a MetaDataModel whose tree shows fixed counts without a catalogue being
 * counted. SetUp makes the application and the shared globals, builds the model and waits for its
 * counter to go idle; a test then calls showCatalogue, which writes the results straight into the
 * counter and has the model update its tree. That order matters, as a counting run still under way
 * could replace the placed results. TearDown destroys the model and puts the changed globals path
 * back.
 */
#pragma once
// A metadata tree model whose counts and node types are placed in its counting asset as a
// completed run would leave them, the staged support files for the row images, and a widget
// application.
#include "Metadata/BModulator.h"
#include "Globals/Globals.h"
#include "Asset/MemoryManager.h"
#include "MetaBrowser/MetaDataModel.h"

#include "../../../Asset/tests/QtApp.h"
#include "../../../Asset/tests/TestAssets.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

inline QApplication* browseApp()
{
    // QApplication keeps references to argc and argv, so they must outlive it; hence static.
    static int argc = 1;
    static char name[] = "rawlib_browse_test";
    static char* argv[] = {name, nullptr};
    // An application that already exists is reused, since Qt allows one per process. The result is
    // null if that one is no QApplication.
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return app;
}

// GoogleTest finds this overload by name and prints readable text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Places published results in a counting asset.
struct MetaCountingTestAccess {
    // Holds the counter's m_dataLock while its maps change. Counts and child flags are replaced,
    // while types are merged into what is there.
    static void publish(MetaCountingAsset* c, const QMap<QString, int>& counts, const QMap<QString, bool>& children,
                        const QMap<QString, QString>& types)
    {
        QMutexLocker lock(&c->m_dataLock);
        c->m_counts = counts;
        c->m_hasChildren = children;
        for (auto it = types.constBegin(); it != types.constEnd(); ++it)
            c->m_types.insert(it.key(), it.value());
    }
};

class BrowseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first so that a missing application is made as a QApplication, which widgets need.
        browseApp();
        testApp();
        ensureResources();
        MemoryManager::instance();
        if (!globals)
            globals = new Globals;
        if (!globals->modulator)
            globals->modulator = new BModulator;
        savedSystem = globals->systemHome;
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        model.reset(new MetaDataModel);
        MetaCountingAsset* c = model->counter();
        ASSERT_TRUE(spinUntil([c] { return c->valid() && !c->restartPending() && !c->isActive(); }));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        model.reset();
        QCoreApplication::processEvents();
        globals->systemHome = savedSystem;
    }

    // The tree of the usual groups: ratings, labels, flags, keywords and one EXIF property.
    void showCatalogue()
    {
        const QMap<QString, int> counts = {
            {";Rating", 20},        {";Rating;0", 2},          {";Rating;3", 7},        {";Rating;4", 3},        {";Rating;5", 4},
            {";Rating;9", 1},       {";Color Label", 12},      {";Color Label;0", 3},   {";Color Label;2", 5},
            {";Color Label;4", 4},  {";Tag", 9},               {";Tag;0", 2},           {";Tag;1", 6},
            {";Tag;2", 1},          {";Keywords", 8},          {";Keywords;Animals", 6}, {";Keywords;Animals;Dogs", 4}, {";Keywords;Animals;Cats", 2},
            {";Keywords;Rating", 1}, {";Keywords;Mike's", 2},  {";EXIF", 20},           {";EXIF;Camera Make", 20},
            {";EXIF;Camera Make;Orvalis", 20},
        };
        // Lists the paths that have rows below them; leaves are left out.
        QMap<QString, bool> children;
        for (const QString p : {";Rating", ";Color Label", ";Tag", ";Keywords", ";Keywords;Animals", ";EXIF",
                                 ";EXIF;Camera Make"})
            children.insert(p, true);
        const QMap<QString, QString> types = {
            {";Rating", "RATING"}, {";Color Label", "LABEL"}, {";Tag", "TAG"},
            {";Keywords", "KW"},   {";Keywords;Animals", "KW"}, {";EXIF", "EXIF"}, {";EXIF;Camera Make", "STRING"},
        };
        MetaCountingTestAccess::publish(model->counter(), counts, children, types);
        model->updateTree();
    }

    std::unique_ptr<MetaDataModel> model;
    BString savedSystem;
};

// Preset files in and out of the browser: a group written and read back, renamed when its name
// is taken, an overwritten preset staying in its group, unreadable files and failed writes told.
#include "PresetWidget.h"
#include "PresetWidgetForm.h"

#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetModelTestHelpers.h"

#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include "../../rawlib/testsupport/FileDialogAnswer.h"

using presetview::userGroup;

namespace {

using Answer = std::function<void(QDialog*)>;

// Answers the dialogs that come up one after the other, in order; each answer waits for a dialog
// other than the one answered before it.
void answerInTurn(QList<Answer> answers, QPointer<QDialog> previous = nullptr)
{
    // An empty list ends the chain: after the last answer nothing more is waited for, so a dialog
    // beyond the expected ones stays unanswered.
    if (answers.isEmpty())
        return;
    const Answer first = answers.takeFirst();
    presetview::answerNextDialog(
        [first, answers](QDialog* d) {
            // The wait for the next dialog is set up before this one is answered, because an
            // answer may bring the next dialog up before it returns. Passing d along keeps the
            // dialog still on screen from being taken for the next.
            answerInTurn(answers, QPointer<QDialog>(d));
            first(d);
        },
        previous);
}

Answer chooseFile(const QString& path)
{
    return [path](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(files, nullptr);
        // The dialog's folder is still being read on its own thread, which can clear a selection
        // made now, and selectFile() leaves the name field alone once it has the focus: the name is
        // typed into that field as well, and accepting is tried again until the dialog takes it.
        QPointer<QFileDialog> guard(files);
        // Returns true when there is nothing left to try: the dialog is gone or hidden, or the
        // typing helper reported failure. False means that the dialog is still open after the
        // attempt, so the caller tries again. The guard is checked anew after typing because
        // accepting can close or destroy the dialog.
        auto take = [guard, path] {
            if (!guard || !guard->isVisible())
                return true;
            guard->selectFile(path);
            if (!testsupport::typeIntoFileDialog(guard.data(), path, "the file dialog"))
                return true;
            return !guard || !guard->isVisible();
        };
        if (take())
            return;
        // The first attempt is made at once and only a failed one starts the timer. The timer has
        // no parent and outlives this call, so it has to dispose of itself; deleteLater() is used
        // because it is still inside its own signal when it finishes.
        auto* retry = new QTimer;
        QObject::connect(retry, &QTimer::timeout, [retry, take] {
            if (take()) {
                retry->stop();
                retry->deleteLater();
            }
        });
        retry->start(20);
    };
}

// The caller's string is written when the dialog comes up, so it has to live until the import or
// export has returned.
Answer readMessage(QString* text)
{
    return [text](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        *text = box->text();
        d->accept();
    };
}

// The button is looked up by its object name, not by its label, so the text shown on it plays no
// part.
Answer press(const char* button)
{
    return [button](QDialog* d) {
        auto* b = d->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    };
}

class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        widget.setPresetManager(&manager);
        widget.form()->listViewButton->click();
        widget.show();
    }

    // A group with a fixed identifier, the same on each call. The caller gets a bare pointer: it
    // goes either to the manager or into a unique_ptr.
    PresetGroup* travel(const QString& name, const QStringList& presets)
    {
        PresetGroup* g = userGroup(name, presets);
        g->setUuid(QStringLiteral("5f0c8e2a9b7d4c61a3e2f1d0c9b8a7e6"));
        return g;
    }
    void select(PresetGroup* group)
    {
        PresetModel* model = widget.model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // Either the pointer or the shown name is enough, and the search ends at the first
            // match. Of two groups with one name, the upper row is selected.
            if (index.data(Qt::UserRole + 1).value<void*>() == group || index.data().toString() == group->name()) {
                widget.activeSelectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                return;
            }
        }
        // This records a failure but does not end the test, which goes on with the former
        // selection.
        ADD_FAILURE() << "no row for " << group->name().toStdString();
    }
    static QStringList names(const PresetGroup* g)
    {
        QStringList n;
        for (const auto& p : g->presets())
            n << p->name();
        return n;
    }

    // The members are destroyed in reverse order: the widget goes before the manager it was given,
    // and the folder goes last.
    QTemporaryDir dir;
    PresetManager manager;
    PresetWidget widget;
};

TEST_F(PresetFiles, AGroupExportedAndImportedBackIsWhole)
{
    manager.setPresetGroups({travel("Travel", {"Dawn", "Dusk"}), userGroup("Other", {"Soft"})});
    select(manager.findGroup("Travel"));
    QSignalSpy events(&widget, &PresetWidget::appEventGenerated);
    answerInTurn({chooseFile(dir.filePath("trip"))});
    widget.exportPreset();
    // The chosen name was "trip"; the export adds the extension itself.
    ASSERT_TRUE(QFile::exists(dir.filePath("trip.preset")));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0][1].toByteArray(), "export");

    // The name must be free again before the import, or the group would come back under a numbered
    // name.
    manager.removeGroup(manager.findGroup("Travel"));
    ASSERT_EQ(manager.findGroup("Travel"), nullptr);
    QString result;
    answerInTurn({chooseFile(dir.filePath("trip.preset")), readMessage(&result)});
    widget.form()->presetTextView->selectionModel()->clear();
    // The slot is called by name and, on the same thread, directly. It returns only after both
    // dialogs are answered, so result is filled by the next lines.
    QMetaObject::invokeMethod(&widget, "importPreset");
    PresetGroup* back = manager.findGroup("Travel");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(names(back), (QStringList{"Dawn", "Dusk"}));
    for (const auto& p : back->presets())
        EXPECT_EQ(p->group, back);
    EXPECT_TRUE(result.contains("<li>Travel</ul>")) << result.toStdString();
}

// "Travel" and "Travel-2" are taken, so the incoming group becomes "Travel-3". Its presets are
// numbered too when a name is in use in the groups already there: "Soft" becomes "Soft-2", while
// "Dusk" is free and stays.
TEST_F(PresetFiles, ATakenNameWithAnIdentifierGetsTheNextFreeNumber)
{
    manager.setPresetGroups({userGroup("Travel", {"Soft"}), userGroup("Travel-2", {"Dawn"})});
    PresetFile file;
    const std::unique_ptr<PresetGroup> written(travel("Travel", {"Soft", "Dusk"}));  // a file does not own its groups
    file.setGroups({written.get()});
    ASSERT_TRUE(file.save(dir.filePath("in.preset"), true));
    QString result;
    answerInTurn({chooseFile(dir.filePath("in.preset")), readMessage(&result)});
    QMetaObject::invokeMethod(&widget, "importPreset");
    PresetGroup* added = manager.findGroup("Travel-3");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(names(added), (QStringList{"Soft-2", "Dusk"}));
    EXPECT_EQ(names(manager.findGroup("Travel")), QStringList{"Soft"});
    EXPECT_TRUE(result.contains("<li>Travel-3</ul>")) << result.toStdString();
}

// A "%1" or "%2" in a taken name is text: the numbered name keeps it.
TEST_F(PresetFiles, ATakenNameHoldingPlaceholderLikeTextKeepsItInItsNumberedName)
{
    // Filling a pattern "%1-%2" by chained arg() calls would go wrong here: the first gives "Trip
    // %1-%2" and the second then puts the number into the name, "Trip 2-%2". The expected result
    // is "Trip %1-2".
    manager.setPresetGroups({userGroup("Trip %1", {"Soft %2"})});
    PresetFile file;
    const std::unique_ptr<PresetGroup> written(travel("Trip %1", {"Soft %2", "Dusk"}));
    file.setGroups({written.get()});
    ASSERT_TRUE(file.save(dir.filePath("in.preset"), true));
    QString result;
    answerInTurn({chooseFile(dir.filePath("in.preset")), readMessage(&result)});
    QMetaObject::invokeMethod(&widget, "importPreset");
    PresetGroup* added = manager.findGroup("Trip %1-2");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(names(added), (QStringList{"Soft %2-2", "Dusk"}));
    EXPECT_EQ(names(manager.findGroup("Trip %1")), QStringList{"Soft %2"});
}

TEST_F(PresetFiles, OverwritingOnImportKeepsThePresetInItsGroupAndAnnouncesIt)
{
    manager.setPresetGroups({userGroup("Mine", {"Soft"})});
    PresetGroup* mine = manager.findGroup("Mine");
    QSharedPointer<Preset> existing = mine->preset("Soft");
    PresetFile file;
    // The incoming preset has the same name but its own uid and strength, so the checks can tell
    // copied values from a replaced object.
    QSharedPointer<Preset> incoming = presetview::preset("Soft", 77);
    incoming->params(0)->strength = 155;
    // The preset is stored without a group, so the selected group "Mine" is where it meets its
    // namesake.
    file.setUngroupedPresets({incoming});
    ASSERT_TRUE(file.save(dir.filePath("soft.preset"), true));
    select(mine);
    int changes = 0;
    QObject::connect(existing.data(), &Preset::changed, [&changes] { ++changes; });
    QString result;
    answerInTurn({chooseFile(dir.filePath("soft.preset")), press("overwriteButton"), readMessage(&result)});
    QMetaObject::invokeMethod(&widget, "importPreset");
    ASSERT_EQ(mine->count(), 1);
    // The same object must remain, since others may hold a pointer to it; only its values change,
    // and one signal tells of them all.
    EXPECT_EQ(mine->preset(0), existing);
    EXPECT_EQ(existing->group, mine);
    EXPECT_EQ(existing->uid, 77);
    EXPECT_EQ(existing->params(0)->strength, 155);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(result.contains("<li>Mine</ul>")) << result.toStdString();
}

TEST_F(PresetFiles, AnUnreadableFileIsReportedAndMakesNoGroup)
{
    manager.setPresetGroups({userGroup("Mine", {"Soft"})});
    QFile junk(dir.filePath("junk.preset"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\x89PNG not a preset file");
    // Closing flushes the buffered bytes, so the import finds them on disk.
    junk.close();
    QString result;
    answerInTurn({chooseFile(dir.filePath("junk.preset")), readMessage(&result)});
    QMetaObject::invokeMethod(&widget, "importPreset");
    EXPECT_EQ(manager.groups().size(), 1);
    EXPECT_EQ(manager.findGroup("Imported Presets"), nullptr);
    EXPECT_FALSE(result.contains("have been imported")) << result.toStdString();
    EXPECT_TRUE(result.contains("not imported:<ul><li>junk.preset</ul>")) << result.toStdString();
}

TEST_F(PresetFiles, AFailedExportIsToldAndTheNameGetsItsExtension)
{
    manager.setPresetGroups({userGroup("Mine", {"Soft"})});
    select(manager.findGroup("Mine"));
    QString told;
    // No file can be created in /proc, not even by root, so the write fails whoever runs the test.
    answerInTurn({chooseFile("/proc/lmv-export"), readMessage(&told)});
    widget.exportPreset();
    EXPECT_EQ(told, "The presets could not be written to:\n/proc/lmv-export.preset");

    // A name ending in another case gets the extension as well.
    answerInTurn({chooseFile(dir.filePath("mine.PRESET"))});
    widget.exportPreset();
    EXPECT_TRUE(QFile::exists(dir.filePath("mine.PRESET.preset")));
}

}  // namespace

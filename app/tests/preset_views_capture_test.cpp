// The preset views together over a photograph: the carousel over the built-in groups, the tree
// with its row delegate and the thumbnails of an expanded group, and the new-preset dialog with
// its icon row. With LMV_CAPTURE_DIR set each is written there as a PNG, for looking at.
#include "LoaderTestHelpers.h"
#include "NewPresetDialog.h"
#include "PresetCarousel.h"
#include "PresetDelegate.h"
#include "PresetFile.h"
#include "PresetItem.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetModelTestHelpers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QStyleFactory>
#include <QTreeView>
#include <QVBoxLayout>

using namespace loadertest;

namespace {

// Grabs the widget as it is painted now and writes it to the capture directory under the given
// file name. With LMV_CAPTURE_DIR unset or empty nothing is written, so the tests also run as
// plain checks. The directory has to exist already, since saving a pixmap does not create it.
void save(QWidget& widget, const char* name)
{
    const QString dir = qEnvironmentVariable("LMV_CAPTURE_DIR");
    if (!dir.isEmpty())
        widget.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// The dark look the pictograms are drawn for (white drawings, light text), for the whole process.
void darkLook(QWidget& w)
{
    // The initialiser of a function-local static runs once in the process, so the style and
    // palette are set by the first window that asks for the look. Later calls go straight on to
    // the style sheet.
    static const bool once = [] {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette p;
        p.setColor(QPalette::Window, QColor(42, 42, 42));
        p.setColor(QPalette::Base, QColor(34, 34, 34));
        p.setColor(QPalette::AlternateBase, QColor(48, 48, 48));
        p.setColor(QPalette::Button, QColor(52, 52, 52));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(role, QColor(220, 220, 220));
        p.setColor(QPalette::Highlight, QColor(70, 110, 130));
        p.setColor(QPalette::HighlightedText, Qt::white);
        QApplication::setPalette(p);
        return true;
    }();
    Q_UNUSED(once);
    // The style sheet belongs to this widget and its children, unlike the palette above, so every
    // top-level window has to be passed through here. The selectors match a dynamic property and
    // object names, which the carousel's buttons must keep for the colours to apply.
    w.setStyleSheet(QStringLiteral("QToolButton[presetButton=\"true\"] { color: rgb(220,220,220); border: none; }"
                                   "QToolButton[presetButton=\"true\"]:checked { color: rgba(70,210,242,255); "
                                   "background: rgb(60,60,60); }"
                                   "QPushButton#previousButton, QPushButton#nextButton { background: rgb(90,90,90); "
                                   "border: none; }"));
}

class CaptureTest : public ::testing::Test {
protected:
    // Fills the manager with the groups of six preset files and then one user group. The first
    // test addresses groups by position: with one group from each file these take 0 to 5, and the
    // user group is 6. Adding, removing or reordering files shifts those numbers.
    void SetUp() override
    {
        useStagedEngine();
        QList<PresetGroup*> groups;
        for (const char* f : {":/presets/corevia.preset", ":/presets/lifestyle.preset", ":/presets/portraiture.preset",
                              ":/presets/outdoors.preset", ":/presets/exposure.preset", ":/presets/legacy.preset"})
            groups += PresetFile::fromFile(QLatin1String(f), true, true).groups();
        groups += presetview::userGroup("My Presets", {"Warm evening", "Soft skin"});
        manager.setPresetGroups(groups);
    }
    PresetManager manager;
};

}  // namespace

TEST_F(CaptureTest, CarouselTreeAndThumbnailsOverAPhotograph)
{
    // The list holds pointers to the manager's own groups, so the changes below reach the
    // carousel, which reads the manager, as well as the model.
    QList<PresetGroup*> groups = manager.groups();
    groups[3]->setCategoryGroup(true);  // the play mark on its row
    // A stored revert state is what makes this built-in preset revertable. The same preset, row 1
    // under group 1, is selected at the end to show its action icons.
    groups[1]->preset(1)->setRevertState(presetview::preset("Stored"));
    // Declared before the window, so it is destroyed after the tree that displays it.
    PresetModel model;
    model.setPresetGroups(groups);
    groups[0]->expand();
    groups[1]->expand();
    groups[6]->expand();

    QWidget window;
    darkLook(window);
    auto* column = new QVBoxLayout(&window);
    auto* carousel = new PresetCarousel(&window);
    carousel->setPresetManager(&manager);
    carousel->setCurrentPreset(groups[0]->preset(1));
    carousel->setFixedHeight(83);
    column->addWidget(carousel);
    auto* row = new QHBoxLayout;
    auto* tree = new QTreeView(&window);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::MultiSelection);
    tree->setModel(&model);
    // A view does not take ownership of its delegate, so the tree is passed as the parent that
    // deletes it.
    tree->setItemDelegate(new PresetDelegate(tree));
    tree->setIconSize(QSize(20, 20));
    tree->setFixedWidth(300);
    // QTreeView keeps its own expansion state and starts with all rows closed, so the flag of each
    // group is copied over by hand. The position in the list serves as the row, which needs the
    // model to keep the groups in the order given to it.
    for (PresetGroup* g : groups)
        tree->setExpanded(model.index(groups.indexOf(g), 0), g->isExpanded());
    row->addWidget(tree);
    auto* photoLabel = new QLabel(&window);
    auto* grid = new QGridLayout;
    auto* right = new QVBoxLayout;
    right->addWidget(photoLabel);
    right->addLayout(grid);
    right->addStretch();
    row->addLayout(right);
    column->addLayout(row);
    window.resize(1000, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    model.startThumbnailsProcessing(photo("astronaut.png"), nullptr);
    // Polls until no preset of groups 0 and 1 still shows its loading indicator. Group 6 is
    // expanded too but is not waited for, so its thumbnails may still be pending when the picture
    // is taken. The internal pointer of a model index is the PresetItem of that row.
    ASSERT_TRUE(waitFor([&] {
        for (PresetGroup* g : {groups[0], groups[1]})
            for (const auto& p : g->presets())
                if (static_cast<PresetItem*>(model.indexFor(p).internalPointer())->loadingIndicator())
                    return false;
        return true;
    }));
    const QImage original = model.thumbnailProcessor()->originalThumbnail();
    photoLabel->setPixmap(QPixmap::fromImage(original.scaled(640, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    int n = 0;
    for (PresetGroup* g : {groups[0], groups[1]}) {
        for (const auto& p : g->presets()) {
            const QImage t = static_cast<PresetItem*>(model.indexFor(p).internalPointer())->thumbnail();
            // An indicator that has gone out does not prove that an image was made, so that is
            // checked separately before scaling.
            ASSERT_FALSE(t.isNull());
            auto* cell = new QLabel(&window);
            cell->setPixmap(QPixmap::fromImage(t.scaled(150, 110, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            auto* caption = new QLabel(p->name(), &window);
            // Each line of four thumbnails takes two grid rows, the image above its caption. For n
            // = 5 the image goes to row 2, column 1 and the caption to row 3, column 1.
            grid->addWidget(cell, (n / 4) * 2, n % 4);
            grid->addWidget(caption, (n / 4) * 2 + 1, n % 4);
            ++n;
        }
    }
    // a user group, a user preset and a revertable built-in preset selected: their action icons
    tree->selectionModel()->select(model.index(6, 0), QItemSelectionModel::Select);
    // Select without Clear adds to the selection, so all three rows stay selected in one picture.
    // The parent index(6, 0) makes this the first preset of the user group.
    tree->selectionModel()->select(model.index(0, 0, model.index(6, 0)), QItemSelectionModel::Select);
    tree->selectionModel()->select(model.index(1, 0, model.index(1, 0)), QItemSelectionModel::Select);
    drain();
    // Button 1 stands for groups[0]->preset(1), made current before the window was shown.
    // Selecting rows in the tree must not have moved that mark.
    EXPECT_TRUE(carousel->presetButtons()[1]->isChecked());
    save(window, "preset-views.png");

    // The carousel alone, scrolled to the end of a group that does not fit.
    QWidget strip;
    darkLook(strip);
    auto* stripLayout = new QHBoxLayout(&strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    // A second carousel on the same manager, in a window of its own only 520 pixels wide, so that
    // the buttons of a group overflow it.
    auto* narrow = new PresetCarousel(&strip);
    narrow->setPresetManager(&manager);
    stripLayout->addWidget(narrow);
    strip.resize(520, 83);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    drain();
    auto* next = narrow->findChild<QAbstractButton*>(QStringLiteral("nextButton"));
    // A visible next button shows that the group really does not fit. Without that the two clicks
    // below would scroll nothing.
    EXPECT_TRUE(next->isVisible());
    save(strip, "preset-carousel-start.png");
    next->click();
    next->click();
    drain();
    save(strip, "preset-carousel-scrolled.png");
}

TEST_F(CaptureTest, NewPresetDialogWithItsIconRow)
{
    NewPresetDialog dialog(&manager, true);
    darkLook(dialog);
    dialog.setPresetName(QStringLiteral("Evening glow"));
    dialog.setPresetDescription(QStringLiteral("Warm light on faces, deeper shadows."));
    dialog.setPresetIconFile(QStringLiteral(":/Style/preset_icons/652-moon.svg"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    drain();
    // The name is used by no preset of the user group, so the dialog can be accepted as it stands.
    EXPECT_TRUE(dialog.findChild<QAbstractButton*>(QStringLiteral("okButton"))->isEnabled());
    save(dialog, "new-preset-dialog.png");
    {
        // the icon row three times as large, to see the pictograms
        QWidget* row = dialog.findChild<QWidget*>(QStringLiteral("iconChooser"));
        // This label is never shown and has no layout, so it must be given the size of its pixmap
        // explicitly before it is grabbed.
        QLabel zoom;
        zoom.setPixmap(row->grab().scaled(row->size() * 3));
        zoom.resize(zoom.pixmap(Qt::ReturnByValue).size());
        save(zoom, "new-preset-dialog-icon-row-x3.png");
    }
    dialog.setPresetIconFile(QString());
    // "Soft skin" already exists in the user group built by SetUp, which brings the dialog into
    // its overwrite state. The text goes into the line edit itself, so the dialog learns of it
    // through the edit's change signal.
    dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Soft skin"));
    // With the icon file cleared above, the icon now comes from the row: its first entry is made
    // current.
    dialog.findChild<QListView*>(QStringLiteral("iconList"))->setCurrentIndex(
        dialog.findChild<QListView*>(QStringLiteral("iconList"))->model()->index(0, 0));
    drain();
    save(dialog, "new-preset-dialog-overwrite.png");
}

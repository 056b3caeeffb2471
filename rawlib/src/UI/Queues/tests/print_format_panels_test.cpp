// The four print format panels and the caption dialog: their forms, filling them from a queue's
// formats, every change written into the format and the queue's file at once (and only once for
// a change of scale mode), the fixed-size list's matching and custom size, the caption dialog.
#include "UI/Queues/PrintFormatWidgets.h"

#include "../../../Print/tests/PrintFixture.h"

#include <QApplication>
#include <QTimer>

namespace {

// Counts the saves of its file.
class CountingQueue : public PrintQueue
{
public:
    explicit CountingQueue(const char* name) : PrintQueue(BString(name)) { setName(BString(name)); }
    // Counts the call and then runs the real save, so a test can compare the number of saves and
    // also read the file that was written.
    bool doSaveQueue() override
    {
        ++saves;
        return PrintQueue::doSaveQueue();
    }
    int saves = 0;
};

// Holds one queue and builds panels on it. A test makes the queue, sets fields of a format, opens
// a panel, then changes widgets and checks three places: the format object, the save counter and
// the stored file.
class Panels : public PrintTest
{
protected:
    // Replaces the queue and deletes the former one, so format pointers and panels from an earlier
    // call must no longer be used. The loops in the tests keep both inside the loop body for this
    // reason.
    CountingQueue* makeQueue()
    {
        queue.reset(new CountingQueue("Panels"));
        queue->paperWidth = 8.5;
        queue->paperHeight = 11;
        // The paper size is set first, so that the rebuild finds it.
        queue->rebuildPrinter(true);
        return queue.get();
    }
    // setConfig fills the widgets from the queue, so setQueue has to come first, and format fields
    // that the panel should show must be set before this call. The returned panel is local to the
    // test and goes away before the fixture's queue.
    template <class P> std::unique_ptr<P> panel()
    {
        std::unique_ptr<P> p(new P);
        p->setQueue(queue.get());
        p->setConfig();
        return p;
    }
    QByteArray file() { return bytes(queue->storedFilename()); }
    // Each line is name, unit, width and height, separated by bars. The file has to be written
    // before the panel is made, since filling reads the list. The assertion leaves this helper
    // only, not the calling test.
    void sizes(const QByteArray& text) { ASSERT_TRUE(write(home.path() + "/locale/en/printFixedSizes.txt", text)); }

    // The cast is unchecked, so the type and the index must belong together, such as
    // NxMPrintFormat with PrintQueue::NxM.
    template <class F> F* format(int i) { return static_cast<F*>(queue->formats[i]); }

    std::unique_ptr<CountingQueue> queue;
};

struct Control
{
    const char* name;
    const char* className;
    // What it is compared with depends on the class: a title, a button text, the joined items of a
    // combo box or a summary of a spin box. A null string, written {}, skips the comparison, while
    // "" demands an empty text.
    QString text;
    double low, high; // a range; both 0 when none
};

// Checks a form against a table by object name. A missing object ends the walk at that row,
// because the assertion returns from this function.
void walk(QWidget* root, const std::vector<Control>& table)
{
    for (const Control& c : table) {
        // findChild looks at descendants but not at the root itself, hence the separate test.
        // Searching for QObject rather than QWidget lets layouts be found too.
        QObject* o = root->objectName() == QLatin1String(c.name) ? root : root->findChild<QObject*>(QLatin1String(c.name));
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_TRUE(o->inherits(c.className)) << c.name << " is " << o->metaObject()->className();
        QString text;
        if (auto* w = qobject_cast<QWidget*>(o)) {
            // The window title is the first choice; the branches below replace it when the object
            // is of a class with a text of its own.
            if (w->isWindow() || o == root)
                text = w->windowTitle();
        }
        // QAbstractButton covers push buttons, check boxes and radio buttons in one branch.
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(o))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            text = g->title();
        else if (auto* cb = qobject_cast<QComboBox*>(o)) {
            QStringList items;
            for (int i = 0; i < cb->count(); ++i)
                items << cb->itemText(i);
            // The units combo, for instance, becomes "in|mm", so one string checks both the items
            // and their order.
            text = items.join('|');
        } else if (auto* s = qobject_cast<QSpinBox*>(o)) {
            // Special text and suffix are joined by a slash: "max/" has no suffix, "/%" has no
            // special text and "/" has neither. The range in the table is checked for spin boxes
            // alone.
            text = s->specialValueText() + "/" + s->suffix();
            EXPECT_EQ(s->minimum(), c.low) << c.name;
            EXPECT_EQ(s->maximum(), c.high) << c.name;
        } else if (auto* d = qobject_cast<QDoubleSpinBox*>(o)) {
            // Decimals, step and starting value: "2/0.1/4" is two decimals, steps of 0.1 and a
            // value of 4.
            text = QString::number(d->decimals()) + "/" + QString::number(d->singleStep()) + "/" +
                   QString::number(d->value());
            EXPECT_EQ(d->minimum(), c.low) << c.name;
            EXPECT_EQ(d->maximum(), c.high) << c.name;
        } else if (auto* e = qobject_cast<QLineEdit*>(o))
            text = e->text();
        if (!c.text.isNull()) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
}

} // namespace

// The forms are built without a queue, so the checks see the state their constructors leave. Each
// block destroys its form before the next one is made.
TEST_F(Panels, TheFormsHoldTheirControls)
{
    {
        CustomFormatWidget w;
        walk(&w, {{"CustomFormatWidget", "QWidget", "Custom", 0, 0},
                  {"gridLayout", "QGridLayout", {}, 0, 0},
                  {"label", "QLabel", "Layout", 0, 0},
                  {"m_customCombo", "QComboBox", "", 0, 0},
                  {"horizontalLayout", "QHBoxLayout", {}, 0, 0}});
    }
    {
        NxMFormatWidget w;
        walk(&w, {{"NxMFormatWidget", "QWidget", "NxM", 0, 0},
                  {"gridLayout", "QGridLayout", {}, 0, 0},
                  {"horizontalLayout_2", "QHBoxLayout", {}, 0, 0},
                  {"m_colsLabel", "QLabel", "Columns", 0, 0},
                  {"m_colsSpin", "QSpinBox", "/", 1, 16},
                  {"m_rowsLabel", "QLabel", "Rows", 0, 0},
                  {"m_rowsSpin", "QSpinBox", "/", 1, 16},
                  {"m_insetsLabel", "QLabel", "Spacing", 0, 0},
                  {"m_insetsSpin", "QSpinBox", "/", 0, 99},
                  {"horizontalLayout", "QHBoxLayout", {}, 0, 0},
                  {"m_bestfitBox", "QCheckBox", "Best fit", 0, 0},
                  {"m_scaleCropRadio", "QRadioButton", "Scale crop", 0, 0},
                  {"m_scaleReduceRadio", "QRadioButton", "Scale reduce", 0, 0}});
        EXPECT_FALSE(w.m_scaleCropRadio->isChecked());
        EXPECT_TRUE(w.m_scaleReduceRadio->isChecked());
    }
    {
        FixedSizeFormatWidget w;
        walk(&w, {{"FixedSizeFormatWidget", "QWidget", "Fixed", 0, 0},
                  {"gridLayout", "QGridLayout", {}, 0, 0},
                  {"m_sizeCombo", "QComboBox", "", 0, 0},
                  {"hboxLayout", "QHBoxLayout", {}, 0, 0},
                  {"m_widthSpin", "QDoubleSpinBox", "2/0.1/4", 0.5, 999.99},
                  {"m_xLabel", "QLabel", "x", 0, 0},
                  {"m_heightSpin", "QDoubleSpinBox", "2/0.1/6", 0.5, 999.99},
                  {"m_unitsComboBox", "QComboBox", "in|mm", 0, 0},
                  {"m_singleImageCheck", "QCheckBox", "One image per page", 0, 0},
                  {"m_picturesLabel", "QLabel", "Pictures per page", 0, 0},
                  {"m_picturesSpin", "QSpinBox", "max/", 0, 100},
                  {"horizontalLayout", "QHBoxLayout", {}, 0, 0},
                  {"m_scaleCropRadio", "QRadioButton", "Scale crop", 0, 0},
                  {"m_scaleReduceRadio", "QRadioButton", "Scale reduce", 0, 0}});
        EXPECT_EQ(w.m_singleImageCheck->toolTip(), "Use a single image in every print cell on each page");
        EXPECT_EQ(w.m_picturesLabel->toolTip(), "Number of image cells per page");
        // The value equals the minimum of 0, and a spin box shows its special text instead of the
        // number there.
        EXPECT_EQ(w.m_picturesSpin->text(), "max");
        EXPECT_EQ(w.m_unitsComboBox->currentIndex(), 0);
        EXPECT_TRUE(w.m_scaleCropRadio->isChecked());
    }
    {
        ContactFormatWidget w;
        walk(&w, {{"ContactFormatWidget", "QWidget", "Contact", 0, 0},
                  {"gridLayout_2", "QGridLayout", {}, 0, 0},
                  {"m_colsLabel", "QLabel", "Columns", 0, 0},
                  {"m_colsSpin", "QSpinBox", "/", 1, 16},
                  {"m_rowsLabel", "QLabel", "Rows", 0, 0},
                  {"m_rowsSpin", "QSpinBox", "/", 1, 16},
                  {"m_insetsLabel", "QLabel", "Spacing", 0, 0},
                  {"m_insetsSpin", "QSpinBox", "/", 0, 99},
                  {"groupBox", "QGroupBox", "Caption", 0, 0},
                  {"gridLayout", "QGridLayout", {}, 0, 0},
                  {"m_captionEdit", "QLineEdit", "", 0, 0},
                  {"m_editCaptionButton", "QPushButton", "...", 0, 0},
                  {"m_sideCombo", "QComboBox", "Top|Bottom|Left|Right", 0, 0},
                  {"m_percentLabel", "QLabel", "Size", 0, 0},
                  {"m_percentSpin", "QSpinBox", "/%", 0, 100},
                  {"m_fontLabel", "QLabel", "Font size", 0, 0},
                  {"m_fontSpin", "QSpinBox", "Auto/", 5, 48},
                  {"horizontalLayout", "QHBoxLayout", {}, 0, 0},
                  {"m_bestfitBox", "QCheckBox", "Best fit", 0, 0},
                  {"m_scaleCropRadio", "QRadioButton", "Scale crop", 0, 0},
                  {"m_scaleReduceRadio", "QRadioButton", "Scale reduce", 0, 0}});
        EXPECT_EQ(w.m_editCaptionButton->toolTip(), "Edit caption");
        EXPECT_EQ(w.m_sideCombo->styleSheet(), "padding-left:5px");
        EXPECT_EQ(w.m_percentSpin->value(), 10);
        EXPECT_TRUE(w.m_scaleReduceRadio->isChecked());
    }
    {
        CaptionEditDialog d;
        walk(&d, {{"CaptionEditDialog", "QDialog", "Caption", 0, 0},
                  {"gridLayout", "QGridLayout", {}, 0, 0},
                  {"m_label", "QLabel", "Enter a caption", 0, 0},
                  {"m_edit", "QTextEdit", {}, 0, 0},
                  {"m_cancelButton", "QPushButton", "Cancel", 0, 0},
                  {"m_okButton", "QPushButton", "OK", 0, 0}});
        auto* grid = d.gridLayout;
        int row, col, rs, cs;
        // getItemPosition gives row, column and spans; the two buttons share row 2, with Cancel to
        // the left of OK.
        grid->getItemPosition(grid->indexOf(d.m_cancelButton), &row, &col, &rs, &cs);
        EXPECT_EQ(std::vector<int>({row, col}), std::vector<int>({2, 0}));
        grid->getItemPosition(grid->indexOf(d.m_okButton), &row, &col, &rs, &cs);
        EXPECT_EQ(std::vector<int>({row, col}), std::vector<int>({2, 1}));
        // The click is queued before exec, which then delivers it from its own loop. The same
        // dialog can be run again afterwards for the other button.
        QTimer::singleShot(0, d.m_okButton, &QPushButton::click);
        EXPECT_EQ(d.exec(), QDialog::Accepted);
        QTimer::singleShot(0, d.m_cancelButton, &QPushButton::click);
        EXPECT_EQ(d.exec(), QDialog::Rejected);
    }
}

TEST_F(Panels, TheCustomPanelOffersTheLayoutFilesAndChoosesTheFirstForAnUnknownName)
{
    // File names and titles sort in opposite ways: a.layout is titled "First" and b.layout "Both".
    // Finding "First" at index 0 therefore shows that the titles do not decide the order.
    ASSERT_TRUE(write(layouts() + "/b.layout", "[layout]\nname=Both\n[cell1]\ntype=image\nrect=0, 0, 50, 50\n"));
    ASSERT_TRUE(write(layouts() + "/a.layout", "[layout]\nname=First\n[cell1]\ntype=image\nrect=0, 0, 90, 90\n"));
    for (const QString& stored : {QString(), QStringLiteral("gone.layout"), QStringLiteral("b.layout")}) {
        makeQueue();
        auto* custom = format<CustomPrintFormat>(PrintQueue::Custom);
        custom->fileName = stored;
        auto p = panel<CustomFormatWidget>();
        EXPECT_EQ(p->m_customCombo->count(), 2);
        EXPECT_EQ(p->m_customCombo->itemText(0), "First");
        const QString expected = stored == "b.layout" ? stored : QStringLiteral("a.layout");
        // An empty or missing name is replaced by the first file while the panel is filled. The
        // change is made in the format object, and the save count below shows that it is not yet
        // stored.
        EXPECT_EQ(custom->fileName, expected) << stored.toStdString();
        EXPECT_EQ(p->m_customCombo->currentIndex(), stored == "b.layout" ? 1 : 0);
        EXPECT_EQ(queue->saves, 0) << "filling saves nothing";
        p->m_customCombo->setCurrentIndex(1);
        // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test
        // emits it by hand. In the b.layout round the index is already 1 and the signal alone
        // causes the save.
        emit p->m_customCombo->activated(1);
        EXPECT_EQ(custom->fileName, "b.layout");
        EXPECT_EQ(queue->saves, 1);
        EXPECT_TRUE(file().contains("b.layout")) << file().constData();
    }
}

TEST_F(Panels, WithoutLayoutFilesTheCustomPanelLeavesTheNameAlone)
{
    makeQueue();
    format<CustomPrintFormat>(PrintQueue::Custom)->fileName = QStringLiteral("gone.layout");
    auto p = panel<CustomFormatWidget>();
    EXPECT_EQ(p->m_customCombo->count(), 0);
    // With no file to fall back on, the stored name is kept, even though it matches nothing.
    EXPECT_EQ(format<CustomPrintFormat>(PrintQueue::Custom)->fileName, "gone.layout");
}

TEST_F(Panels, TheGridPanelWritesEachChangeIntoTheLayoutAndTheFile)
{
    makeQueue();
    // Makes the grid the queue's current format, so that the layout examined below is built from
    // it.
    queue->changeFormat(PrintQueue::NxM);
    auto* grid = format<NxMPrintFormat>(PrintQueue::NxM);
    grid->rows = 1;
    grid->cols = 2;
    grid->insets = 7;
    grid->bestFit = false;
    grid->scaleMode = PrintCell::Crop;
    auto p = panel<NxMFormatWidget>();
    EXPECT_EQ(std::vector<int>({p->m_rowsSpin->value(), p->m_colsSpin->value(), p->m_insetsSpin->value()}),
              std::vector<int>({1, 2, 7}));
    EXPECT_FALSE(p->m_bestfitBox->isChecked());
    EXPECT_TRUE(p->m_scaleCropRadio->isChecked());
    EXPECT_EQ(queue->saves, 0);

    p->m_colsSpin->setValue(3);
    EXPECT_EQ(grid->cols, 3);
    // One row of three columns gives three images, so the layout was rebuilt and not just the
    // field changed.
    EXPECT_EQ(queue->layout()->numImages(), 3) << "regenerated";
    EXPECT_EQ(queue->saves, 1);
    EXPECT_TRUE(file().contains("cols=3\n")) << file().constData();

    // Checking one radio button unchecks the other, so both change state, but the panel must treat
    // this as a single change.
    p->m_scaleReduceRadio->setChecked(true);
    EXPECT_EQ(queue->saves, 2) << "one save for a change of mode";
    EXPECT_EQ(grid->scaleMode, PrintCell::Reduce);
    p->m_bestfitBox->setChecked(true);
    p->m_insetsSpin->setValue(0);
    p->m_rowsSpin->setValue(2);
    EXPECT_TRUE(grid->bestFit);
    EXPECT_EQ(grid->insets, 0);
    // Two rows by the three columns set earlier.
    EXPECT_EQ(queue->layout()->numImages(), 6);
    // Two saves so far, plus one each for best fit, spacing and rows.
    EXPECT_EQ(queue->saves, 5);
}

TEST_F(Panels, TheFixedPanelMatchesAListedSizeExactly)
{
    // "Custom" takes index 0 in the combo box, so these lines become 1, 2 and 3. The first two
    // differ in unit alone, which proves that the unit takes part in the match.
    sizes("Four by six|in|4|6\nFour by six mm|mm|4|6\nThird|in|3.333|5\n");
    struct Case
    {
        double w, h;
        bool mm;
        // A size of 3.333 is not matched to "Third": the width box keeps two decimals and holds
        // 3.33. It falls back to 0, as does 5 by 7, which is not in the list.
        int selected;
    } cases[] = {{4, 6, false, 1}, {4, 6, true, 2}, {3.333, 5, false, 0}, {5, 7, false, 0}};
    for (const Case& c : cases) {
        makeQueue();
        auto* fixed = format<FixedSizePrintFormat>(PrintQueue::FixedSize);
        // Print size and custom size are set alike, so that falling back to "Custom" does not
        // bring in other numbers.
        fixed->width = fixed->customWidth = c.w;
        fixed->height = fixed->customHeight = c.h;
        fixed->millimetres = fixed->customMillimetres = c.mm;
        auto p = panel<FixedSizeFormatWidget>();
        EXPECT_EQ(p->m_sizeCombo->count(), 4);
        EXPECT_EQ(p->m_sizeCombo->itemText(0), "Custom");
        EXPECT_EQ(p->m_sizeCombo->currentIndex(), c.selected) << c.w << " " << c.mm;
        EXPECT_EQ(p->m_widthSpin->isEnabled(), c.selected == 0);
        EXPECT_EQ(p->m_unitsComboBox->isEnabled(), c.selected == 0);
        // Unlike the layout and grid panels, this one stores while it is being filled, so a test
        // that counts saves here has to start from 1.
        EXPECT_EQ(queue->saves, 1) << "the panel saves what it shows";
    }
    // A list entry of 3.333 shows as 3.33, so the stored size became what the panel shows.
    EXPECT_EQ(format<FixedSizePrintFormat>(PrintQueue::FixedSize)->width, 5);
}

TEST_F(Panels, TheCustomSizeSurvivesANamedSize)
{
    sizes("Postcard|in|3.5|5\nA6|mm|105|148\n");
    makeQueue();
    auto* fixed = format<FixedSizePrintFormat>(PrintQueue::FixedSize);
    // 9 by 9 is not in the list and differs from the custom size, which makes it visible which of
    // the two wins.
    fixed->width = 9;
    fixed->height = 9;
    fixed->customWidth = 4;
    fixed->customHeight = 6;
    fixed->scaleMode = PrintCell::Reduce;
    auto p = panel<FixedSizeFormatWidget>();
    EXPECT_EQ(p->m_sizeCombo->currentIndex(), 0);
    EXPECT_EQ(fixed->width, 4) << "the custom size replaces an unlisted print size";
    EXPECT_TRUE(p->m_scaleReduceRadio->isChecked());
    EXPECT_EQ(fixed->scaleMode, PrintCell::Reduce);

    // While "Custom" is selected, a typed width goes to both the print size and the remembered
    // custom size.
    p->m_widthSpin->setValue(5.5);
    EXPECT_EQ(fixed->width, 5.5);
    EXPECT_EQ(fixed->customWidth, 5.5);
    // Index 2 is "A6", after "Custom" and "Postcard". Its 105 by 148 mm go to the print size,
    // while the custom width stays 5.5 in inches, ready for the return to index 0.
    p->m_sizeCombo->setCurrentIndex(2);
    emit p->m_sizeCombo->activated(2);
    EXPECT_EQ(fixed->width, 105);
    EXPECT_EQ(fixed->height, 148);
    EXPECT_TRUE(fixed->millimetres);
    EXPECT_FALSE(p->m_widthSpin->isEnabled());
    EXPECT_EQ(fixed->customWidth, 5.5);
    EXPECT_FALSE(fixed->customMillimetres);
    p->m_sizeCombo->setCurrentIndex(0);
    emit p->m_sizeCombo->activated(0);
    EXPECT_EQ(p->m_widthSpin->value(), 5.5);
    EXPECT_TRUE(p->m_widthSpin->isEnabled());
    EXPECT_EQ(fixed->width, 5.5);
    EXPECT_FALSE(fixed->millimetres);

    // Going to 3 first makes the step back to 0 a real change; setting a spin box to the value it
    // already has emits no signal.
    p->m_picturesSpin->setValue(3);
    p->m_picturesSpin->setValue(0);
    EXPECT_EQ(p->m_picturesSpin->text(), "max");
    EXPECT_EQ(fixed->picsPerPage, 0);
    p->m_singleImageCheck->setChecked(true);
    EXPECT_TRUE(fixed->singleImage);
    p->m_unitsComboBox->setCurrentIndex(1);
    emit p->m_unitsComboBox->activated(1);
    EXPECT_TRUE(fixed->millimetres);
    // "Custom" is selected again, so the unit is remembered for the custom size as well.
    EXPECT_TRUE(fixed->customMillimetres);
    EXPECT_TRUE(file().contains("singleimage=true")) << file().constData();
}

TEST_F(Panels, WithoutASizesFileTypedSizesChangeOnlyThePrintSize)
{
    makeQueue();
    auto* fixed = format<FixedSizePrintFormat>(PrintQueue::FixedSize);
    // A value unlike the typed 8 shows that the remembered size is not overwritten. Without a
    // sizes file there is not even a "Custom" entry, so the index is -1, yet the width can still
    // be edited.
    fixed->customWidth = 2;
    auto p = panel<FixedSizeFormatWidget>();
    EXPECT_EQ(p->m_sizeCombo->count(), 0);
    EXPECT_EQ(p->m_sizeCombo->currentIndex(), -1);
    EXPECT_TRUE(p->m_widthSpin->isEnabled());
    p->m_widthSpin->setValue(8);
    EXPECT_EQ(fixed->width, 8);
    EXPECT_EQ(fixed->customWidth, 2);
}

TEST_F(Panels, TheContactPanelFillsWithoutSavingAndStoresItsNineSettings)
{
    makeQueue();
    queue->changeFormat(PrintQueue::Contact);
    auto* sheet = format<ContactPrintFormat>(PrintQueue::Contact);
    sheet->rows = sheet->cols = 1;
    sheet->fontSize = 0;
    sheet->position = ContactPrintFormat::Right;
    sheet->scaleMode = PrintCell::Crop;
    auto p = panel<ContactFormatWidget>();
    EXPECT_EQ(queue->saves, 0);
    // The format holds 0 but the spin box starts at 5, so 0 is raised to 5, the minimum, which is
    // displayed as "Auto".
    EXPECT_EQ(p->m_fontSpin->text(), "Auto");
    EXPECT_EQ(p->m_sideCombo->currentText(), "Right");
    EXPECT_TRUE(p->m_scaleCropRadio->isChecked());
    EXPECT_EQ(sheet->fontSize, 0);

    p->m_sideCombo->setCurrentIndex(2);
    emit p->m_sideCombo->activated(2);
    p->m_percentSpin->setValue(25);
    // The font size was not touched by the test. Storing another setting writes the value of the
    // font box too, so the 0 kept during filling turns into 5.
    EXPECT_EQ(sheet->fontSize, 5);
    EXPECT_EQ(sheet->position, ContactPrintFormat::Left);
    EXPECT_EQ(sheet->percentCaption, 25);
    EXPECT_EQ(queue->saves, 2);
    // The caption takes the left quarter of the cell, the image the rest.
    PrintLayout* l = queue->layout();
    ASSERT_EQ(l->cells.size(), 2);
    // The caption flag tells the two cells apart, so the check does not depend on their order in
    // the list.
    const PrintCell* image = l->cells.at(0)->caption ? l->cells.at(1) : l->cells.at(0);
    const PrintCell* caption = l->cells.at(0)->caption ? l->cells.at(0) : l->cells.at(1);
    EXPECT_LT(caption->rect.right(), image->rect.left());
    // One is added because right() is counted as the last position inside the rectangle.
    const double whole = image->rect.right() - caption->rect.left() + 1;
    // A caption size of 25 percent should give 0.25; the tolerance of 0.03 leaves room for small
    // differences in the rectangles.
    EXPECT_NEAR((caption->rect.right() - caption->rect.left() + 1) / whole, 0.25, 0.03);
    p->m_bestfitBox->click();
    EXPECT_TRUE(sheet->bestFit);
    p->m_captionEdit->setText(QStringLiteral("[vname]"));
    EXPECT_EQ(sheet->caption, "[vname]");
    EXPECT_TRUE(file().contains("vname")) << file().constData();
}

TEST_F(Panels, TheCaptionDialogCarriesLineBreaksAndCancelChangesNothing)
{
    makeQueue();
    queue->changeFormat(PrintQueue::Contact);
    auto* sheet = format<ContactPrintFormat>(PrintQueue::Contact);
    sheet->caption = QStringLiteral("old");
    auto p = panel<ContactFormatWidget>();
    // Queues the reply for the modal dialog opened by editCaption. Its check for "old" also guards
    // the second round, since a cancelled edit must not have changed the caption.
    auto answer = [](bool ok, const QString& text) {
        QTimer::singleShot(0, [ok, text] {
            auto* d = qobject_cast<CaptionEditDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->m_edit->toPlainText(), "old");
            d->m_edit->setPlainText(text);
            (ok ? d->m_okButton : d->m_cancelButton)->click();
        });
    };
    // Taken before the cancelled edit, so that the file can be compared as a whole and not just
    // the caption.
    const QByteArray before = file();
    answer(false, QStringLiteral("never"));
    p->editCaption();
    EXPECT_EQ(sheet->caption, "old");
    EXPECT_EQ(queue->saves, 0);
    EXPECT_EQ(file(), before);

    answer(true, QStringLiteral("line one\nline two"));
    p->editCaption();
    EXPECT_EQ(sheet->caption, "line one\nline two");
    // Accepting stores the text once, line break included.
    EXPECT_EQ(queue->saves, 1);
    for (const PrintCell* c : queue->layout()->cells)
        if (c->caption) {
            // The caption reaches the cells of the layout as well, with both lines intact.
            EXPECT_EQ(c->renameString, "line one\nline two");
        }
}

LMV_XDG_SANDBOX_MAIN

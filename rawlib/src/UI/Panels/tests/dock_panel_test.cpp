// The dock panel: its header form, opening and closing, pinning with the stored size and
// order, the settings keys, the extra title widget and the disclose visibility.
#include "UI/Panels/DWidget.h"
#include "Globals/Globals.h"
#include "ui_DWidgetHeader.h"
#include "../../Kit/tests/KitApp.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test runs against its own Globals, published through the global pointer. Panels live as
// locals of the test body, so they are gone before TearDown; that matters because a pinned panel
// writes its size into the settings when it is destroyed.
struct DockPanel : ::testing::Test {
    void SetUp() override
    {
        owned.reset(new Globals);
        globals = owned.get();
        // Drops the stored panel state, so a value left by another test cannot be read as a saved
        // one.
        globals->settings.remove(QStringLiteral("LastRun"));
    }
    void TearDown() override
    {
        // The pointer is cleared first, so code that runs while the object is being destroyed does
        // not find it through the global.
        globals = nullptr;
        owned.reset();
    }
    // An invalid QVariant means the key was never written, which is different from a stored false.
    // The tests use both results.
    static QVariant stored(const QString& key) { return globals->settings.value(key); }
    // A panel named P in tab B of tool box T, with a content widget.
    std::unique_ptr<DWidget> panel(QWidget* content = nullptr)
    {
        std::unique_ptr<DWidget> p(new DWidget(nullptr, "P"));
        // The group becomes the middle of the settings key: "LastRun/" + "T/B" + "/P". Without
        // content the panel keeps the placeholder it was built with.
        p->settingsGroup = BString(QStringLiteral("T/B"));
        if (content)
            p->setWidget(content);
        return p;
    }
    // Sends a press with no release, straight to the given widget. The event does not go to the
    // child under the point, so the header has to decide for itself whether the caption was hit.
    // The point is in the widget's own coordinates.
    static void click(QWidget& w, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
    }
    std::unique_ptr<Globals> owned;
};

TEST_F(DockPanel, HeaderForm)
{
    DWidgetHeader header;
    // The form is owned by the header, so this pointer is only good while the header lives.
    Ui::DWidgetHeader* ui = header.form();
    EXPECT_EQ(header.objectName(), "DWidgetHeader");
    EXPECT_EQ(header.lineWidth(), 0);
    EXPECT_EQ(ui->horizontalLayout->spacing(), 6);
    EXPECT_EQ(ui->horizontalLayout->contentsMargins(), QMargins(4, 4, 4, 4));
    EXPECT_TRUE(ui->dwidget_disclose->isCheckable());
    EXPECT_TRUE(ui->dwidget_disclose->isChecked());
    EXPECT_TRUE(ui->dwidget_disclose->autoRaise());
    EXPECT_TRUE(ui->dwidget_pin->isCheckable());
    EXPECT_FALSE(ui->dwidget_pin->isChecked());
    EXPECT_EQ(ui->caption->objectName(), "dwidget_header_label");
    EXPECT_EQ(ui->caption->text(), "TextLabel");
    EXPECT_EQ(ui->dwidget_pin->text(), "...");
    EXPECT_EQ(header.windowTitle(), "Form");
    // The four compiled-in icons draw something in both states.
    for (QToolButton* b : {ui->dwidget_disclose, ui->dwidget_pin})
        for (QIcon::State s : {QIcon::Off, QIcon::On})
            EXPECT_FALSE(b->icon().pixmap(QSize(16, 16), QIcon::Normal, s).toImage().isNull());
    // The loop above only shows that each state draws something; here the pinned and the unpinned
    // picture must differ as well. They are compared as images because QPixmap has no comparison
    // of its own.
    EXPECT_NE(ui->dwidget_pin->icon().pixmap(16, QIcon::Normal, QIcon::Off).toImage(),
              ui->dwidget_pin->icon().pixmap(16, QIcon::Normal, QIcon::On).toImage());
    // Order: disclose, caption, spacer, pin.
    EXPECT_EQ(ui->horizontalLayout->indexOf(ui->dwidget_disclose), 0);
    EXPECT_EQ(ui->horizontalLayout->indexOf(ui->caption), 1);
    // spacerItem() is null for a layout item that holds a widget, so this tells the spacer from a
    // button in that slot.
    EXPECT_TRUE(ui->horizontalLayout->itemAt(2)->spacerItem());
    EXPECT_EQ(ui->horizontalLayout->indexOf(ui->dwidget_pin), 3);

    // Setting the state from code moves both buttons but emits nothing. Code that answers
    // openStateChanged by calling setOpen() therefore does not start a loop.
    QSignalSpy opened(&header, &DWidgetHeader::openStateChanged);
    header.setOpen(false);
    header.setPinned(true);
    EXPECT_FALSE(ui->dwidget_disclose->isChecked());
    EXPECT_TRUE(ui->dwidget_pin->isChecked());
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(DockPanel, StartsOpenWithAPlaceholder)
{
    // No settingsGroup is set here, which leaves the middle of the key empty; hence the double
    // slash in the key looked up at the end.
    DWidget p(nullptr, "P");
    EXPECT_EQ(p.header()->titleText(), "testing");
    ASSERT_TRUE(p.placeholder());
    EXPECT_EQ(p.widget(), p.placeholder());
    EXPECT_TRUE(p.placeholder()->text().isEmpty());
    EXPECT_TRUE(p.isOpen());
    EXPECT_FALSE(p.isPinned());
    // -1 is the value before an order has been given.
    EXPECT_EQ(p.pinnedOrder(), -1);
    EXPECT_TRUE(p.body()->property("underline").toBool());
    EXPECT_EQ(p.body()->lineWidth(), 1);
    EXPECT_EQ(p.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    // The constructor opens without storing.
    EXPECT_FALSE(stored("LastRun//P/Opened").isValid());
}

TEST_F(DockPanel, ContentReplacesThePlaceholder)
{
    // The panel takes the label over: it becomes a child of the body and is deleted with it, so
    // the test must not delete it.
    auto* content = new QLabel("body");
    content->setObjectName("Histogram");
    auto p = panel(content);
    EXPECT_FALSE(p->placeholder());
    EXPECT_EQ(p->widget(), content);
    // The title comes from the content's object name, not from the panel's own name P.
    EXPECT_EQ(p->header()->titleText(), "Histogram");
    EXPECT_EQ(p->header()->form()->caption->font().family(), "Lucida Grande");
    EXPECT_EQ(p->header()->form()->caption->font().pointSize(), 14);
    EXPECT_TRUE(p->header()->styleSheet().startsWith("QLabel { "));
    EXPECT_EQ(p->font().pointSize(), 11);
    EXPECT_EQ(content->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(content->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(content->parentWidget(), p->body());
}

TEST_F(DockPanel, OpenAndCloseStoreAndResize)
{
    auto p = panel(new QLabel("body"));
    QSignalSpy sizes(p.get(), &DWidget::sizeChanged);
    p->show();
    // The counts below are running totals. Showing gives 1, closing 2 and opening 3, so each step
    // emits once although it changes the body, the size policy and the height together.
    EXPECT_EQ(sizes.count(), 1); // show
    p->setOpen(false);
    EXPECT_EQ(sizes.count(), 2);
    EXPECT_EQ(stored("LastRun/T/B/P/Opened"), QVariant(false));
    EXPECT_FALSE(p->getSavedOpenedState());
    EXPECT_FALSE(p->isOpen());
    EXPECT_TRUE(p->body()->isHidden());
    EXPECT_EQ(p->body()->lineWidth(), 1); // unpinned
    EXPECT_EQ(p->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // A closed panel shrinks to exactly its header and is Fixed there, so a surrounding layout
    // cannot stretch the empty part.
    EXPECT_EQ(p->height(), p->header()->height());
    EXPECT_FALSE(p->header()->form()->dwidget_disclose->isChecked());

    p->setOpen(true);
    EXPECT_EQ(sizes.count(), 3);
    EXPECT_TRUE(p->getSavedOpenedState());
    EXPECT_FALSE(p->body()->isHidden());
    // Opening has to lift the fixed height that closing set. Both limits return to Qt's defaults;
    // if one were left behind, the open panel would stay as low as its header.
    EXPECT_EQ(p->maximumHeight(), 16777215);
    EXPECT_EQ(p->minimumHeight(), 0);
    EXPECT_EQ(p->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    // Takes effect at once and leaves the panel open, so a Fixed vertical policy alone does not
    // mean that a panel is closed.
    p->setFixedHeightWhenOpen(true);
    EXPECT_EQ(p->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_TRUE(p->isOpen());

    // A pinned panel closes without the body's line.
    p->setPinned(true);
    p->setOpen(false);
    EXPECT_EQ(p->body()->lineWidth(), 0);
}

TEST_F(DockPanel, HeaderClicksToggleThePanel)
{
    auto* content = new QLabel("body");
    content->setObjectName("Navigator");
    auto p = panel(content);
    p->resize(200, 200);
    p->show();
    // The caption has no real geometry until the layout has run, and the click position is taken
    // from it.
    QCoreApplication::processEvents();
    DWidgetHeader* header = p->header();
    const QPoint onCaption = header->form()->caption->geometry().center();
    click(*header, onCaption);
    EXPECT_FALSE(p->isOpen());
    // Two pixels inside the bottom right corner, away from the caption. The panel stays closed, so
    // only a hit on the caption toggles it.
    click(*header, QPoint(header->width() - 2, header->height() - 2)); // beside the caption
    EXPECT_FALSE(p->isOpen());
    header->form()->dwidget_disclose->click();
    EXPECT_TRUE(p->isOpen());

    // Hides the disclose button, the caption and the content but leaves the pin. isHidden()
    // reports each widget's own state, whether or not its parents are shown.
    p->setVisibilityForDisclose(false);
    EXPECT_TRUE(header->form()->dwidget_disclose->isHidden());
    EXPECT_TRUE(header->form()->caption->isHidden());
    EXPECT_TRUE(p->widget()->isHidden());
    EXPECT_FALSE(header->form()->dwidget_pin->isHidden());
    // The point was saved while the caption was still laid out. With the caption hidden, a press
    // there no longer toggles, and the panel stays open.
    click(*header, onCaption);
    EXPECT_TRUE(p->isOpen());

    p->hidePin(true);
    EXPECT_TRUE(header->form()->dwidget_pin->isHidden());
    p->hidePin(false);
    EXPECT_FALSE(header->form()->dwidget_pin->isHidden());
}

TEST_F(DockPanel, PinningStoresStateSizeAndOrder)
{
    // A tree view is used because its vertical scroll bar follows the pin: shown as needed while
    // pinned, switched off when unpinned.
    auto* tree = new QTreeView;
    auto p = panel(tree);
    QSignalSpy pins(p.get(), &DWidget::pinned);
    // Filled from inside the slot. Reading the key after setPinned() has returned could not tell
    // whether the size was written before or after the signal.
    QSizeF sizeWhenUnpinned;
    QObject::connect(p.get(), &DWidget::pinned, [&](DWidget*, bool on) {
        if (!on)
            sizeWhenUnpinned = stored("LastRun/T/B/P/PinnedSize").toSizeF();
    });

    p->setPinned(false); // unpinned already: nothing
    EXPECT_EQ(pins.count(), 0);
    EXPECT_FALSE(stored("LastRun/T/B/P/Pinned").isValid());

    p->setPinned(true);
    ASSERT_EQ(pins.count(), 1);
    EXPECT_EQ(pins.at(0).at(0).value<DWidget*>(), p.get());
    EXPECT_TRUE(pins.at(0).at(1).toBool());
    EXPECT_TRUE(p->getSavedPinnedState());
    EXPECT_TRUE(p->header()->form()->dwidget_pin->isChecked());
    EXPECT_EQ(tree->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    p->resize(220, 310);
    p->setPinned(false);
    EXPECT_EQ(pins.count(), 2);
    EXPECT_EQ(sizeWhenUnpinned, QSizeF(220, 310)); // stored before the signal
    EXPECT_FALSE(p->getSavedPinnedState());
    EXPECT_EQ(tree->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // A size unlike the stored one, so that pinning visibly brings 220 x 310 back.
    p->resize(100, 100);
    p->setPinned(true);
    EXPECT_EQ(p->size(), QSize(220, 310));
    // Pinning a pinned panel runs again.
    p->resize(100, 100);
    p->setPinned(true);
    // Pin, unpin, pin and this repeated pin make 4. Unpinning twice is ignored, but pinning twice
    // is not, and the second time restores the stored size instead of saving the current 100 x
    // 100.
    EXPECT_EQ(pins.count(), 4);
    EXPECT_EQ(p->size(), QSize(220, 310));

    // A stored size with a side of 0 is ignored.
    globals->settings.setValue("LastRun/T/B/P/PinnedSize", QSize(0, 50));
    p->resize(90, 90);
    p->restorePinnedSize();
    EXPECT_EQ(p->size(), QSize(90, 90));

    // With nothing stored, the argument comes back unchanged, whatever it is.
    EXPECT_EQ(p->getSavedPinnedOrder(-1), -1);
    EXPECT_EQ(p->getSavedPinnedOrder(4), 4);
    p->savePinnedOrder(2);
    EXPECT_EQ(p->getSavedPinnedOrder(-1), 2);
    EXPECT_EQ(p->pinnedOrder(), -1); // not the member
    p->savePinnedOrder(-7);
    // -7 reads back as -1 and not as the fallback 0, so the key does exist and a negative order
    // ends up as -1.
    EXPECT_EQ(p->getSavedPinnedOrder(0), -1);
    p->setPinnedOrder(3);
    EXPECT_EQ(p->pinnedOrder(), 3);

    // Destroyed while pinned: the size is written.
    p->resize(140, 150);
    p.reset();
    // The panel was still pinned from the repeated setPinned(true), so its destructor replaces the
    // stored 0 x 50 with the current size.
    EXPECT_EQ(stored("LastRun/T/B/P/PinnedSize").toSize(), QSize(140, 150));
}

TEST_F(DockPanel, SettingsKeys)
{
    // Each suffix brings its own slash and is appended directly to settingsKey(): "LastRun/T/B/P"
    // + "/Pinned".
    EXPECT_STREQ(PinnedSizeKey, "/PinnedSize");
    EXPECT_STREQ(PinnedKey, "/Pinned");
    EXPECT_STREQ(OpenedKey, "/Opened");
    EXPECT_STREQ(PinnedOrderKey, "/PinnedOrder");
    EXPECT_EQ(panel()->settingsKey(), "LastRun/T/B/P");
    DWidget loose(nullptr, "Q");
    EXPECT_EQ(loose.settingsKey(), "LastRun//Q");
    auto* content = new QLabel;
    content->setObjectName("Catalogs");
    // With an empty name, the content's object name takes its place in the key. If that is empty
    // too, as in the null-name case below, the key ends in a slash.
    DWidget unnamed(nullptr, "");
    unnamed.settingsGroup = BString(QStringLiteral("T/B"));
    unnamed.setWidget(content);
    EXPECT_EQ(unnamed.settingsKey(), "LastRun/T/B/Catalogs");
    DWidget nameless(nullptr, nullptr);
    nameless.settingsGroup = BString(QStringLiteral("T/B"));
    nameless.setWidget(new QLabel);
    EXPECT_EQ(nameless.settingsKey(), "LastRun/T/B/");
    EXPECT_TRUE(loose.getSavedOpenedState()); // defaults
    EXPECT_FALSE(loose.getSavedPinnedState());
}

TEST_F(DockPanel, TitleWidgetAndSizeHint)
{
    auto* extra = new QLabel("extra");
    DWidget p(nullptr, "P", Qt::WindowFlags(), extra);
    EXPECT_EQ(p.titleWidget(), extra);
    EXPECT_EQ(extra->parentWidget(), p.header());
    // Without an extra widget the pin sits at index 3. The extra one goes in after the spacer and
    // moves the pin to 4.
    EXPECT_EQ(p.header()->form()->horizontalLayout->indexOf(extra), 3);
    EXPECT_EQ(p.header()->form()->horizontalLayout->indexOf(p.header()->form()->dwidget_pin), 4);
    // Null does not remove the title widget; the first one stays.
    p.setTitleWidget(nullptr);
    EXPECT_EQ(p.titleWidget(), extra);
    p.setVisibilityForDisclose(false);
    EXPECT_TRUE(extra->isHidden());

    auto* flat = new QLabel;
    // Content that may have no height reduces the hint to 1 x 1. Raising the limit is enough to
    // get a normal hint again, with no second setWidget().
    flat->setMaximumHeight(0);
    DWidget q(nullptr, "Q");
    q.setWidget(flat);
    EXPECT_EQ(q.sizeHint(), QSize(1, 1));
    flat->setMaximumHeight(100);
    EXPECT_NE(q.sizeHint(), QSize(1, 1));
}

} // namespace

LMV_XDG_SANDBOX_MAIN

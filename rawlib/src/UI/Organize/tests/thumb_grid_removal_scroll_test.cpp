// A removal in the grid scrolled away from the hot thumbnail: the thumbnail made active after it
// is brought into view.
#include "MenuGridFixture.h"

#include "UI/Dialogs/CWarningDialog.h"

#include <QScrollBar>
#include <QTimer>

using namespace menugrid;

namespace {

QStringList& messages()
{
    static QStringList m;
    return m;
}

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) { messages() << text; }

// Answers the next modal dialog when it runs: `answer` gets it and closes it. Until then every
// event-loop turn looks for it.
class DialogAnswer : public QObject
{
public:
    explicit DialogAnswer(std::function<void(QDialog*)> answer) : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            ++seen;
            m_answer(dialog);
        });
        m_timer.start(10);
    }
    int seen = 0;

private:
    std::function<void(QDialog*)> m_answer;
    QTimer m_timer;
};

class RemovalScroll : public MenuGrid
{
protected:
    void SetUp() override
    {
        MenuGrid::SetUp();
        // Stored answers of earlier runs would hide the confirmations.
        CWarningDialog::store().remove(QStringLiteral("WarningDialog"));
        messages().clear();
    }
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        CWarningDialog::store().remove(QStringLiteral("WarningDialog"));
        MenuGrid::TearDown();
    }
    // The records of photos `which` (their positions in the grid), the first hot.
    void selectHot(const QList<HID>& hids)
    {
        view->m_selection.beginChange();
        QList<SelectionRecord> records;
        for (int k = 0; k < hids.size(); ++k) {
            DbID version;
            for (const Photo& p : qAsConst(photos))
                if (p.hid == hids[k])
                    version = p.version;
            if (version.isNull())
                version = versionOfRow(hids[k]);
            SelectionRecord r(hids[k], folders[0], version);
            r.flags = SelectionRecord::Visible | SelectionRecord::Active | (k == 0 ? quint32(SelectionRecord::Hot) : 0u);
            records << r;
        }
        view->m_selection.setList(records);
        view->m_selection.endChange();
    }
    DbID versionOfRow(const HID& hid) const
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select childID from Container where hid = ?"));
        q.addBindValue(hid.hid);
        return q.exec() && q.next() ? DbID(db, q.value(0).toULongLong()) : DbID();
    }
    bool live(const HID& hid) const
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select count(*) from Container where hid = ? and remove = 0"));
        q.addBindValue(hid.hid);
        return q.exec() && q.next() && q.value(0).toInt() == 1;
    }
    // Two neighbouring plain thumbnails and the one after them: positions in the grid.
    QList<int> threeInARow(int from = 0) const
    {
        for (int i = from; i + 2 < view->m_hids.size(); ++i) {
            bool plain = true;
            for (int k = 0; k < 3; ++k)
                plain = plain && view->m_hids[i + k].isValid() && !view->m_stackOfHid.contains(view->m_hids[i + k]);
            if (plain)
                return {i, i + 1, i + 2};
        }
        return {};
    }
    void trigger(int id) { window->action(W::Actions(id))->trigger(); }
};

// A view one thumbnail wide and a little taller than one: the thumbnail after the removed ones
// lies rows below, and is shown whole once it is active.
TEST_F(RemovalScroll, TheThumbnailActiveAfterARemovalIsScrolledWhollyIntoView)
{
    show(folders[0]);
    const QRectF cell = view->rectOfIndex(0);
    view->resize(int(cell.width()) + 60, 500);
    ASSERT_TRUE(spinUntil([&] { return view->m_columns == 1; }, 10000)) << view->m_columns;
    // Taller than a thumbnail by less than the margin the grid keeps above the one it shows.
    view->setMinimumHeight(0);
    view->resize(view->width(), view->height() - view->viewport()->height() + int(cell.height()) + 10);
    ASSERT_TRUE(spinUntil([&] {
        const int h = view->viewport()->height();
        return h > view->rectOfIndex(0).height() && h < view->rectOfIndex(0).height() + 32;
    }, 10000)) << view->viewport()->height() << " for a cell " << view->rectOfIndex(0).height() << " high";
    const QList<int> at = threeInARow(4);  // rows below the first, whatever the removal drops
    ASSERT_EQ(at.size(), 3);
    const HID a = view->m_hids[at[0]], b = view->m_hids[at[1]], after = view->m_hids[at[2]];
    auto shown = [&](const HID& h) {
        const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
        return seen.contains(view->rectOfIndex(view->m_indexOfHid.value(h)));
    };
    selectHot({a, b});
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
    QCoreApplication::processEvents();
    ASSERT_FALSE(shown(after)) << "the thumbnail after the removed ones is already in view";
    {
        DialogAnswer yes([&](QDialog* d) { d->accept(); });
        trigger(W::ACT_REMOVE_VERSION);
        EXPECT_EQ(yes.seen, 1);
    }
    ASSERT_EQ(view->m_selection.hotness().hid, after);
    ASSERT_TRUE(view->m_indexOfHid.contains(after));
    EXPECT_TRUE(spinUntil([&] { return shown(after); }, 10000))
        << "the new active thumbnail is not wholly in view: " << view->verticalScrollBar()->value();
}

} // namespace

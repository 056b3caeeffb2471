#pragma once
// A grid over a list model filled by hand: plain entries and stacks in a chosen order, laid out
// in a 5-column grid (95-pixel cells) without animation. Nothing is read from a catalogue.
#include "../../../Browse/tests/BrowseLibrary.h"

#include "Commands/Commander.h"
#include "Asset/NContainerAsset.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbView.h"

#include <QApplication>

namespace gridfixture {

inline void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_thumb_grid_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

// Over an empty catalogue, so that the versions the grid asks for are simply not found.
class Grid : public ImportJob
{
protected:
    void SetUp() override
    {
        widgets();
        ImportJob::SetUp();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        DbManager::instance()->mount(db);
        kContainer = DbID(db, 1000);
        view.reset(new ThumbView);
        view->m_animate = false;
        view->setMode(ThumbView::Grid);
        filter = new ThumbFilter;
        filter->entries = new QVector<FilterEntry>;
        view->m_filter = filter;
        auto* c = new NContainerAsset;
        c->initialContainer = kContainer;
        c->singleContainer = kContainer;
        c->isSingleContainer = true;
        view->m_container = AssetPtr<NContainerAsset>(c);
        filter->container = view->m_container;
        setColumns(5);
        Commander::instance()->clear();
    }
    void TearDown() override
    {
        view.reset();
        Commander::instance()->clear();
        QCoreApplication::processEvents();
        TMMangler::instance()->setMonitor(nullptr);
        ImportJob::TearDown();
    }

    // A viewport as wide as n cells.
    void setColumns(int n)
    {
        const double pitch = view->templateSize().width() + 2 * view->m_margin;
        view->m_visibleRect = QRectF(0, 0, n * pitch + pitch / 2, 4 * pitch);
        view->m_preloadRect = view->m_visibleRect;
    }
    // Appends a plain entry; returns its hid.
    HID plain()
    {
        ++next;
        FilterEntry e;
        e.kind = 1;
        e.hid = HID(db, next);
        e.id = DbID(db, 100 + next);
        e.parentId = kContainer;
        filter->entries->append(e);
        return e.hid;
    }
    // Appends a stack of n members; returns the stack's id.
    DbID stack(int n, bool open)
    {
        const DbID s(db, 5000 + next);
        ContainerInfo info;
        info.isStack = true;
        info.open = open;
        info.count = n;
        filter->containerInfo.insert(s, info);
        for (int i = 0; i < n; ++i) {
            ++next;
            FilterEntry e;
            e.kind = 1;
            e.hid = HID(db, next);
            e.id = DbID(db, 100 + next);
            e.parentId = s;
            filter->entries->append(e);
        }
        return s;
    }
    // The layout as text: "." for a gap, the hid value otherwise.
    QString layout() const
    {
        QStringList out;
        for (const HID& h : view->m_hids)
            out << (h.isNull() ? QStringLiteral(".") : QString::number(h.hid));
        return out.join(QLatin1Char(' '));
    }
    QList<quint64> selectedHids() const
    {
        QList<quint64> out;
        for (const SelectionRecord& r : view->m_selection.selectedRecords())
            out << r.hid.hid;
        std::sort(out.begin(), out.end());
        return out;
    }

    DbID kContainer;
    std::unique_ptr<ThumbView> view;
    ThumbFilter* filter = nullptr;
    quint64 next = 0;
};

} // namespace gridfixture

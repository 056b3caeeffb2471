#pragma once
// The grid beside the real main window, ready for its removal and rename commands: the
// confirmations' stored answers cleared, the log kept on request, the modal dialogs answered,
// and the selection and catalogue rows those commands work on.
#include "MenuGridFixture.h"

#include "UI/Dialogs/CWarningDialog.h"

#include <QDialog>
#include <QTimer>

#include <functional>

namespace menugrid {

inline QStringList& messages()
{
    static QStringList m;
    return m;
}

inline void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) { messages() << text; }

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

class ActionGrid : public MenuGrid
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
    // Two neighbouring plain thumbnails and the one after them, at `from` or later: positions in
    // the grid.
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

} // namespace menugrid

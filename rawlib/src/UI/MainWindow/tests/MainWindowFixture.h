#pragma once
// A globals object on the staged support files with the library style, a main window built by
// its own constructor, and an organize window that records what the main window asks of it.
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Organize/UberWindow.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../Kit/tests/UiDrain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mainwindowfixture {
// What the organize window was asked, in order.
inline QStringList& calls()
{
    static QStringList c;
    return c;
}

inline QString supportFiles()
{
    return QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
}

// The window at rest: what was posted delivered, the tasks it started done.
inline void settle() { drainUi(); }

// Runs `answer` on the next modal dialog that opens, however long it takes to open.
inline void whenModal(std::function<void(QWidget*)> answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start(10);
}

inline void pressButton(QWidget* box, QMessageBox::StandardButton which)
{
    if (auto* m = qobject_cast<QMessageBox*>(box))
        m->button(which)->click();
}
} // namespace mainwindowfixture

struct MainWindowTest : ::testing::Test {
    void SetUp() override
    {
        owned.reset(new Globals);
        globals = owned.get();
        globals->systemHome = mainwindowfixture::supportFiles();
        globals->userHome = sandboxPath(QStringLiteral("user"));
        QDir().mkpath(QString(globals->userHome));
        globals->settings.clear();
        globals->style = KestravonStyle::Style::makePlatformStyle();
        mainwindowfixture::calls().clear();
        window = new DorrinMainWindow;
        guard = window;
    }
    void TearDown() override
    {
        delete guard.data();
        delete top;
        top = nullptr;
        delete globals->style;
        globals->style = nullptr;
        globals = nullptr;
        owned.reset();
    }
    // An organize window registered as the main window's.
    UberWindow* organize()
    {
        if (!top) {
            top = new UberWindow(UberWindow::Bare);
            window->m_topWindow = top;
            globals->windows.append(top);
        }
        return top;
    }
    QAction* act(int id) { return window->action(id); }

    std::unique_ptr<Globals> owned;
    DorrinMainWindow* window = nullptr;
    QPointer<DorrinMainWindow> guard;
    UberWindow* top = nullptr;
};

/*
 * Stands in for the main window by answering the GlobalsServices hooks from one shared pointer,
 * windowDouble(), and ignoring the window argument they receive. The fixture creates fresh globals
 * and a fresh WindowDouble for each test, publishes the pointer, registers its actions in the
 * defaults model and then copies that model to the current one. Tests read the outcome from the
 * live QAction shortcuts, the recorded queue calls and the files in the temporary user folder.
 * WarningAnswers works beside this, answering modal warnings from a timer while the code under
 * test waits on them.
 */
#pragma once
// A main window double for the shortcut tests: a widget holding live actions, a batch queue
// "Daily" on Ctrl+D, the defaults and current shortcut models, and the main window hooks of the
// globals answered from them (the queue first, then the model's actions). Include once per
// test program: it defines the hooks.
#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Preferences/ShortcutSettingsModel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// State behind the hooks. The widget is declared first and so destroyed last, which keeps the
// actions it owns alive until both models are gone.
struct WindowDouble {
    QMainWindow widget;
    ShortcutSettingsModel defaults;
    ShortcutSettingsModel current;
    QKeySequence queueKey{QStringLiteral("Ctrl+D")};
    QStringList queueCalls;
    int checks = 0;
};

// Null outside a running test; the hooks that return a pointer then return null, and hotkeyInUse
// reports every key as free.
inline WindowDouble*& windowDouble()
{
    static WindowDouble* w = nullptr;
    return w;
}

namespace GlobalsServices {
QWidget* mainWindowWidget(DorrinMainWindow*)
{
    return windowDouble() ? &windowDouble()->widget : nullptr;
}
bool hotkeyInUse(DorrinMainWindow*, QKeySequence& key, QString& owner, ShortcutSettingsModel* model)
{
    // Cleared before the early return, so a caller reusing the string doesn't see the owner from a
    // previous query.
    owner.clear();
    WindowDouble* w = windowDouble();
    if (!w || key.isEmpty())
        return false;
    // Counts only real lookups: an empty key has already returned and is never in use.
    ++w->checks;
    if (key == w->queueKey) {
        owner = QStringLiteral("Batch|Daily");
        return true;
    }
    // The caller's model, if given, is searched instead of the current one; an empty name means
    // the key is free.
    owner = (model ? model : &w->current)->keyInUse(key);
    return !owner.isEmpty();
}
void setHotkeyForQueue(DorrinMainWindow*, const QString& kind, const QString& name, const QKeySequence& key)
{
    WindowDouble* w = windowDouble();
    // Every call is logged, for example as "Batch|Daily=Ctrl+E", but only the Daily batch queue
    // changes queueKey and thereby later hotkeyInUse answers. A window must be registered by then.
    w->queueCalls << kind + "|" + name + "=" + key.toString(QKeySequence::PortableText);
    if (kind == QLatin1String("Batch") && name == QLatin1String("Daily"))
        w->queueKey = key;
}
ShortcutSettingsModel* currentShortcutModel(DorrinMainWindow*)
{
    return windowDouble() ? &windowDouble()->current : nullptr;
}
ShortcutSettingsModel* defaultShortcutModel(DorrinMainWindow*)
{
    return windowDouble() ? &windowDouble()->defaults : nullptr;
}
} // namespace GlobalsServices

struct ShortcutFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        owned.reset(new Globals);
        globals = owned.get();
        globals->userHome = dir.path() + QStringLiteral("/user");
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        QDir().mkpath(globals->userHome.toQString());
        CWarningDialog::store().remove(QStringLiteral("WarningDialog"));
        window.reset(new WindowDouble);
        windowDouble() = window.get();
        // The window's actions with their built-in keys; "Undo" and "Redo" as the main window
        // registers them, one with a mnemonic and one with an escaped ampersand.
        add("Undo", "&Undo", "Ctrl+Z");
        add("Redo", "&Redo", "Ctrl+Shift+Z");
        add("Copy Settings", "Copy && Paste Settings", "Ctrl+C");
        add("Zoom to Fit", "", "Ctrl+0");
        add("Toggle Soft Proofing", "Toggle Soft Proofing", "");
        // Copied after the last add, so that both models start with the same actions. The changed
        // flag is then cleared, leaving it to show only what the test itself does.
        window->current.copyFrom(&window->defaults);
        window->current.setChanged(false);
    }
    void TearDown() override
    {
        // Unpublished before the window is destroyed, so a hook called during destruction gets
        // null rather than a dying object.
        windowDouble() = nullptr;
        window.reset();
        globals = nullptr;
        owned.reset();
    }
    // The widget owns the action and the map only refers to it. The shortcut is set before the
    // model receives the action.
    QAction* add(const char* name, const char* display, const char* key)
    {
        auto* action = new QAction(QString::fromUtf8(display), &window->widget);
        action->setShortcut(QKeySequence(QString::fromUtf8(key), QKeySequence::PortableText));
        window->defaults.addAction(action, QString::fromUtf8(name), QString::fromUtf8(display));
        actions[QString::fromUtf8(name)] = action;
        return action;
    }
    // Reads the key from the QAction itself rather than from a model, which shows whether a change
    // reached the window. The name must be one passed to add.
    QString live(const char* name) const
    {
        return actions.value(QString::fromUtf8(name))->shortcut().toString(QKeySequence::PortableText);
    }
    QString hotkeys() const { return globals->userHome.toQString() + QStringLiteral("/hotkeys.xml"); }
    // A file that can't be opened reads as empty, the same as an empty file.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
    std::unique_ptr<Globals> owned;
    std::unique_ptr<WindowDouble> window;
    QMap<QString, QAction*> actions;
};

// Answers every warning dialog while it lives (accept or decline) and keeps their messages.
struct WarningAnswers {
    explicit WarningAnswers(bool accept) : accept(accept)
    {
        // A modal dialog runs its own event loop while the test is blocked in the call that opened
        // it, and this timer fires inside that loop.
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<CWarningDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The texts are taken before the click, which may close the dialog.
            headings << dialog->lblText->text();
            messages << dialog->lblInfoText->text();
            buttons << dialog->btnAccept->text();
            // Plain accept would name the constructor's parameter, which the lambda doesn't
            // capture.
            if (this->accept)
                dialog->btnAccept->click();
            else
                dialog->btnCancel->click();
        });
        poll.start(5);
    }
    bool accept;
    QStringList headings, messages, buttons;
    // Declared last and so destroyed first: no tick can reach the lists once they are gone.
    QTimer poll;
};

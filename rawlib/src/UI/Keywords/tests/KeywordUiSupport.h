#pragma once
// A main window double for the keyword views: the batch queue "Web" holds Ctrl+W, the window's
// shortcut model holds live actions ("Undo", "Redo", "Rotate Left" on Ctrl+R), and the main
// window hooks of the globals answer from them. Include once per test program: it defines the
// hooks. Also: answering warning and message boxes while they run, and model dumps.
#include "../../../Keywords/tests/KeywordTestSupport.h"

#include "UI/Dialogs/CWarningDialog.h"
#include "UI/Keywords/CKeywordManager.h"
#include "UI/Keywords/CKeywordModel.h"
#include "UI/Keywords/CKeywordSetModel.h"
#include "Keywords/CKeywordSetsController.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/GlobalsServices.h"
#include "UI/Preferences/ShortcutSettingsModel.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

struct MainWindowDouble {
    DorrinMainWindow window;
    ShortcutSettingsModel shortcuts;
    QKeySequence webKey{QStringLiteral("Ctrl+W")};
    QStringList queueCalls;
    QMap<QString, QAction*> actions;

    MainWindowDouble()
    {
        add("Undo", "Ctrl+Z");
        add("Redo", "Ctrl+Shift+Z");
        add("Rotate Left", "Ctrl+R");
    }
    QAction* add(const char* name, const char* key)
    {
        auto* action = new QAction(QString::fromUtf8(name), &window);
        action->setShortcut(QKeySequence(QString::fromUtf8(key), QKeySequence::PortableText));
        shortcuts.addAction(action, QString::fromUtf8(name), QString::fromUtf8(name));
        actions[QString::fromUtf8(name)] = action;
        return action;
    }
};

inline MainWindowDouble*& mainDouble()
{
    static MainWindowDouble* w = nullptr;
    return w;
}

namespace GlobalsServices {
QWidget* mainWindowWidget(DorrinMainWindow*)
{
    return mainDouble() ? &mainDouble()->window : nullptr;
}
bool hotkeyInUse(DorrinMainWindow*, QKeySequence& key, QString& owner, ShortcutSettingsModel* model)
{
    owner.clear();
    MainWindowDouble* w = mainDouble();
    if (!w || key.isEmpty())
        return false;
    if (key == w->webKey) {
        owner = QStringLiteral("Batch|Web");
        return true;
    }
    owner = (model ? model : &w->shortcuts)->keyInUse(key);
    return !owner.isEmpty();
}
void setHotkeyForQueue(DorrinMainWindow*, const QString& kind, const QString& name, const QKeySequence& key)
{
    MainWindowDouble* w = mainDouble();
    w->queueCalls << kind + "|" + name + "=" + key.toString(QKeySequence::PortableText);
    if (kind == QLatin1String("Batch") && name == QLatin1String("Web"))
        w->webKey = key;
}
ShortcutSettingsModel* currentShortcutModel(DorrinMainWindow*)
{
    return mainDouble() ? &mainDouble()->shortcuts : nullptr;
}
} // namespace GlobalsServices

namespace kwui {

// Runs `answer` on each modal widget that shows up while this lives.
struct ModalAnswers {
    explicit ModalAnswers(std::function<void(QWidget*)> answer) : answer(std::move(answer))
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal == last)
                return;
            last = modal;
            ++count;
            this->answer(modal);
        });
        poll.start(5);
    }
    std::function<void(QWidget*)> answer;
    QTimer poll;
    QWidget* last = nullptr;
    int count = 0;
};

// Answers shortcut warnings, keeping their titles and messages.
struct WarningAnswers {
    explicit WarningAnswers(bool accept)
        : modal([this, accept](QWidget* w) {
              auto* dialog = qobject_cast<CWarningDialog*>(w);
              if (!dialog)
                  return;
              headings << dialog->lblText->text();
              messages << dialog->lblInfoText->text();
              buttons << dialog->btnAccept->text();
              (accept ? dialog->btnAccept : dialog->btnCancel)->click();
          })
    {
    }
    QStringList headings, messages, buttons;
    ModalAnswers modal;
};

// The rows of a model as "name(child,child)" per top-level row, read through the model only.
inline QString dump(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex())
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex at = model->index(r, 0, parent);
        QString text = at.data().toString();
        if (model->rowCount(at) > 0)
            text += QLatin1Char('(') + dump(model, at) + QLatin1Char(')');
        rows << text;
    }
    return rows.join(QLatin1Char(','));
}

// A keyword manager of the test's own over the user folder, with no main window.
class ManagerFolder : public kwtest::UserFolder
{
protected:
    void SetUp() override
    {
        kwtest::UserFolder::SetUp();
        globals->mainWindow = nullptr;
        manager.reset(new CKeywordManager);
        keywords = manager->keywordsController();
        sets = manager->setsController();
        view = manager->view();
        kwModel = view->keywordModel();
        setModel = view->keywordSetModel();
    }
    void TearDown() override
    {
        manager.reset();
        mainDouble() = nullptr;
        kwtest::UserFolder::TearDown();
    }
    QModelIndex at(const QString& path) { return kwModel->createModelIndex(keywords->findKeyword(path)); }

    std::unique_ptr<CKeywordManager> manager;
    CKeywordsController* keywords = nullptr;
    CKeywordSetsController* sets = nullptr;
    CKeywordManagerWidget* view = nullptr;
    CKeywordModel* kwModel = nullptr;
    CKeywordSetModel* setModel = nullptr;
};

} // namespace kwui

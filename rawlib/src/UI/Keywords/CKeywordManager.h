#pragma once
// The owner of the keyword machinery of the library's interface: the keywords controller, the
// keyword sets controller and the window in which both are edited. The window owns the two
// models; the controllers announce their changes to them through the window.

#include "ui_KeywordManager.h"

#include <QModelIndexList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// The files that one window's saves did not write, shown beside the window without blocking it (a
// save runs at every deactivation, and a modal box would deactivate the window again): once, and
// again only after a save has gone through. Standard error hears every failure.
class KeywordSaveFailures
{
public:
    // True when `unwritten` is empty. No window: standard error only.
    [[nodiscard]] bool report(QWidget* window, const QStringList& unwritten);

private:
    bool m_shown = false;
};

class CKeyword;
class CKeywordManagerWidget;
class CKeywordModel;
class CKeywordSetModel;
class CKeywordSetsController;
class CKeywordSetsWidget;
class CKeywordsController;
class ShortcutSettingsDelegate;

class CKeywordManager : public QObject {
    Q_OBJECT
public:
    CKeywordManager();
    ~CKeywordManager() override;

    CKeywordsController* keywordsController() const { return m_keywords; }
    CKeywordSetsController* setsController() const { return m_sets; }
    CKeywordManagerWidget* view() const { return m_view; }
    // The sets panel registers itself on its first show; its set hotkeys are made for it.
    CKeywordSetsWidget* setsWidget() const;
    void setSetsWidget(CKeywordSetsWidget* widget);

public Q_SLOTS:
    void showView();

private:
    CKeywordsController* m_keywords;
    CKeywordSetsController* m_sets;
    CKeywordManagerWidget* m_view;
    QPointer<CKeywordSetsWidget> m_setsWidget;
};

class CKeywordManagerWidget : public QWidget, public Ui_KeywordManager {
    Q_OBJECT
public:
    CKeywordManagerWidget(QWidget* parent, CKeywordManager* manager);
    ~CKeywordManagerWidget() override;

    virtual void readSettings();
    virtual void writeSettings();

    CKeywordModel* keywordModel() const { return m_keywordModel; }
    CKeywordSetModel* keywordSetModel() const { return m_setModel; }
    QModelIndexList selectedKeywordRows() const;
    QModelIndexList selectedSetRows() const;
    void dataChanged(CKeyword* first, CKeyword* last);
    void expandSets();
    void expandKeyword(CKeyword* keyword);

    // The settings group of the stored size.
    static const char* settingsGroup() { return "KeywordManagerWidget"; }

public Q_SLOTS:
    void addKeyword();
    void addChildKeyword();
    void removeKeyword();
    // False when a file was not written; the window has said so.
    [[nodiscard]] bool saveKeywords();
    void exportKeywords();
    void addSet();
    void removeSets();
    void expandedKeyword(const QModelIndex& index);
    void collapsedKeyword(const QModelIndex& index);
    void expandedSet(const QModelIndex& index);
    void collapsedSet(const QModelIndex& index);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CKeywordManager* m_manager;
    CKeywordModel* m_keywordModel;
    CKeywordSetModel* m_setModel;
    ShortcutSettingsDelegate* m_keywordDelegate;
    ShortcutSettingsDelegate* m_setDelegate;
    bool m_firstShow = true;
    bool m_closing = false;
    KeywordSaveFailures m_saveFailures;
};

namespace KeywordWindows {
// The icon of a support-files image ("images/addButton.svg"); empty when it is missing.
QIcon supportIcon(const QString& name);
// The main window's "Undo" and "Redo" actions (as `context` translates them) added to `window`.
void addUndoRedo(QWidget* window, const QString& undoText, const QString& redoText);
// Asks for an export file name; the ".xml" suffix is appended unless the name has it in any
// case, and a name that then names an existing file needs the user's consent. Null: no export.
QString askExportName(QWidget* parent, const QString& caption);
void readSize(QWidget* window, const QString& group);
void writeSize(QWidget* window, const QString& group);
// A failed save or export said beside `window`, without blocking it, and on standard error.
void showFailure(QWidget* window, const QString& text);
} // namespace KeywordWindows

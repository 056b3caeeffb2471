#pragma once
// The cell editor of the shortcut tables: a key-recording field with a clear button and, inside
// a tree view, an accept button that stores the recorded key at once.

#include <QWidget>

class CIconButton;
class QTreeView;
class ShortcutSettingsEditor;

class CShortcutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CShortcutWidget(QWidget* parent);

    virtual void setText(QString text);
    virtual QString text() const;

    ShortcutSettingsEditor* editor() const { return m_editor; }
    QTreeView* treeView() const { return m_treeView; }
    CIconButton* acceptButtonWidget() const { return m_accept; }
    CIconButton* clearButtonWidget() const { return m_clear; }

public Q_SLOTS:
    virtual void clear();
    virtual void acceptButton();

private:
    ShortcutSettingsEditor* m_editor;
    QTreeView* m_treeView;
    CIconButton* m_accept = nullptr;
    CIconButton* m_clear = nullptr;
};

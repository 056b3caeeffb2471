#pragma once
// The process-wide pair of "Edit with" actions, one for menus and one for the tool bar, named and
// drawn after the selected editor; either sends the organize window's selected versions to the
// round-trip queue, which converts them and opens the results in the editor.

#include <QObject>
#include <QString>

class QAction;
class RoundtripQueue;
namespace ExternalEditor {
class Settings;
}

class ExternalEditorActions : public QObject
{
    Q_OBJECT
public:
    static ExternalEditorActions& instance();
    static QAction* action();
    static QAction* toolBarAction();

    ExternalEditorActions(ExternalEditor::Settings& settings, RoundtripQueue& queue);
    ~ExternalEditorActions() override;

    QAction* menuAction() const { return m_action; }
    QAction* barAction() const { return m_toolBarAction; }
    QString actionText() const;

private slots:
    void resetActionsAppearance();
    void editSelectedImages();
    void setRoundtripSettings();

private:
    ExternalEditor::Settings& m_settings;
    RoundtripQueue& m_queue;
    QAction* m_action;
    QAction* m_toolBarAction;
};

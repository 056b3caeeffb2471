#pragma once
// The process-wide pair of "Edit with" actions, one for menus and one for the tool bar, named and
// drawn after the selected editor; either sends the organize window's selected versions to the
// round-trip queue, which converts them and opens the results in the editor.

#include "Catalogue/DbID.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class BatchQueue;
class QAction;
class QWidget;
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

    // Where the sends and the preferences request go: the queue lists' send and the preferences
    // dialog, through their hooks; tests record them instead.
    static void (*s_sendToQueue)(const QStringList& files, const QList<HID>& ids, BatchQueue* queue,
                                 bool interactive);
    static void (*s_openPreferences)(QWidget* parent, int pane);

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

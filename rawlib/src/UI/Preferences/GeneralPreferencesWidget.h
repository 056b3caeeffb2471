#pragma once
// The "General" page of the preferences: language, user and catalogue folders, click-tool size,
// sidecar creation, the update-check consent, hover opening, and two immediate resets.

#include "ui_GeneralPreferencesWidget.h"

#include <QWidget>

class GeneralPreferencesWidget : public QWidget, public Ui_GeneralPreferencesWidget
{
    Q_OBJECT
public:
    GeneralPreferencesWidget(QWidget* parent = nullptr, const char* name = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSettings();
    void saveSettings();

    // The library's restart after a language change and the folder chooser; tests answer in
    // their place.
    static void (*s_restart)();
    static QString (*s_chooseFolder)(QWidget* parent, const QString& caption, const QString& start);

public Q_SLOTS:
    virtual void enableWarningDialogs();
    virtual void browseForUserFolder();
    virtual void browseForCatalogFolder();
    virtual void on_resetDefaultFilesButton_clicked();

private:
    void browse(QLineEdit* edit, const QString& caption);
};

#pragma once
// The raw library's preferences window: page titles on the left, the chosen page on the right.
// Every page loads once when built and saves on every Apply and OK, in a fixed order.

#include "ui_PreferencesDialog.h"

#include <QDialog>
#include <QMap>

class GeneralPreferencesWidget;
class DisplayPreferencesWidget;
class ColorPreferencesWidget;
class CachePreferencesWidget;
class RenamePreferencesWidget;
class ShortcutWidget;
class SoftProofingPreferencesWidget;
class CopySetPreferencesWidget;
class SequencesPreferencesWidget;
class DevelPrefs;
class DefaultSettingsPreferencesWidget;
class CropPreferencesWidget;
class PerformancePreferencesWidget;
class CLSettingsWidget;
class ExternalEditorWidget;

class PreferencesDialog : public QDialog, public Ui_PreferencesDialog
{
    Q_OBJECT
public:
    // A page's identity, independent of its row (no page has 8).
    enum ePrefPane {
        General = 0,
        Display = 1,
        ColorManagement = 2,
        ImportCache = 3,
        Renaming = 4,
        Sequences = 5,
        Keyboard = 6,
        SoftProofing = 7,
        CopySets = 9,
        DefaultSettings = 10,
        Cropping = 11,
        ExternalEditor = 12,
        Performance = 13,
        HardwareAcceleration = 14,
        Development = 15
    };

    PreferencesDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                      Qt::WindowFlags flags = Qt::WindowFlags());

    void init();
    void setCurrentPane(ePrefPane pane);

    static const char* lastRowKey();

    GeneralPreferencesWidget* generalPage() const { return m_general; }
    DisplayPreferencesWidget* displayPage() const { return m_display; }
    ColorPreferencesWidget* colorPage() const { return m_color; }
    CachePreferencesWidget* cachePage() const { return m_cache; }
    RenamePreferencesWidget* renamePage() const { return m_rename; }
    ShortcutWidget* keyboardPage() const { return m_keyboard; }
    SoftProofingPreferencesWidget* softProofingPage() const { return m_softProofing; }
    CopySetPreferencesWidget* copySetPage() const { return m_copySets; }
    SequencesPreferencesWidget* sequencesPage() const { return m_sequences; }
    DevelPrefs* developmentPage() const { return m_devel; }
    DefaultSettingsPreferencesWidget* defaultSettingsPage() const { return m_defaults; }
    CropPreferencesWidget* cropPage() const { return m_crop; }
    PerformancePreferencesWidget* performancePage() const { return m_performance; }
    CLSettingsWidget* hardwarePage() const { return m_cl; }
    ExternalEditorWidget* externalEditorPage() const { return m_externalEditor; }

    // Called after each page's save step with the page's pane (tests follow the order with it).
    static void (*s_pageSaved)(ePrefPane pane);

public Q_SLOTS:
    virtual void accept() override;
    virtual void reject() override;
    virtual void apply();

private:
    void addPage(ePrefPane pane, QWidget* page, const char* title);
    void storeRow();

    GeneralPreferencesWidget* m_general;
    DisplayPreferencesWidget* m_display;
    ColorPreferencesWidget* m_color;
    CachePreferencesWidget* m_cache;
    RenamePreferencesWidget* m_rename;
    ShortcutWidget* m_keyboard;
    SoftProofingPreferencesWidget* m_softProofing;
    CopySetPreferencesWidget* m_copySets;
    SequencesPreferencesWidget* m_sequences;
    DevelPrefs* m_devel;
    DefaultSettingsPreferencesWidget* m_defaults;
    CropPreferencesWidget* m_crop;
    PerformancePreferencesWidget* m_performance;
    CLSettingsWidget* m_cl;
    ExternalEditorWidget* m_externalEditor;
    QMap<ePrefPane, int> m_paneMap;
};

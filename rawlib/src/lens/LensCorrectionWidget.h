#pragma once
// The lens correction tool panel: the lens database's makers, camera models and lenses for the
// hot version, the correction switches and values (routed to the version's base layer by the
// tool panel framework), Reload EXIF as one undo step, and the user's own lens profiles.

#include "UI/Settings/SettingsWidget.h"

#include <functional>

class CWarningDialog;
class SettingsForm;
class Ui_LensCorrection;
struct LensCorrectionInfo;

class LensCorrectionWidget : public SettingsWidget
{
    Q_OBJECT
public:
    explicit LensCorrectionWidget(QWidget* parent);
    ~LensCorrectionWidget() override;

    void onHotnessChanged() override;
    void onControlsPopulated() override;

    Ui_LensCorrection* form() const { return ui; }

    // The tool's settings form with a new panel as its content, as the tool window places it.
    static SettingsForm* createToolForm(QWidget* parent);

    static const QString& invalidProfileMessage();
    static const QString& xmlFilesFilter();
    static const QString& lastDirSettingsKey();

    // Tests answer the dialogs here. The warning hook gets the dialog and whether it informs
    // (true) or asks; the file hook gets save or open, the caption, the folder and the filter.
    static std::function<bool(CWarningDialog& dialog, bool inform)> s_dialogHook;
    static std::function<QString(bool save, const QString& caption, const QString& folder, const QString& filter)>
        s_fileDialogHook;

private Q_SLOTS:
    void resetLensProfile();
    void onLearnMoreRequested();
    void switchToManualTab();
    void loadProfile();
    void saveProfile();
    void currentLensChanged(const QString& text);
    void resetUserProfileToDefault();

private:
    void startPopulatingControls();
    bool getCurrentOptions(LensCorrectionInfo& info) const;
    void resetCombosToDefaults();
    void resetOptions(bool resetSwitches);

    Ui_LensCorrection* ui;
};

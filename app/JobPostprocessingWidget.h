// The background-balancing panel of a batch job: holds the balancing values and turns the user's
// commands into jobPostprocessingAction signals; the main window carries them out.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

class Ui_JobPostprocessingWidget;
class QAction;

class JobPostprocessingWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    enum JobPostrpocessAction {
        syncAllToCurrent = 0,
        syncAllToAverage = 2,
        unsyncAll = 3,
        syncCurrent = 4,
        unsyncCurrent = 5,
    };
    Q_ENUM(JobPostrpocessAction)

    explicit JobPostprocessingWidget(QWidget* parent = nullptr);
    ~JobPostprocessingWidget() override;

    // 1: balancing available for the job; 2: switched off in the job dialog.
    void setBGBalEnabled(int state);
    void enableControls(bool on);

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    // Uses neither argument; the result depends on the two state numbers alone.
    void postApply(QLMVParams* params, LMVDetector* detector) override;

    // The panel keeps ownership, and the pointer ends with it.
    Ui_JobPostprocessingWidget* form() const { return ui; }
    int balancingState() const { return m_balancingState; }
    int syncState() const { return m_syncState; }
    QAction* showAction() const { return m_showAction; }
    QAction* haloAction() const { return m_haloAction; }

    static QString helpPage();

signals:
    void jobPostprocessingAction(JobPostprocessingWidget::JobPostrpocessAction action);

public slots:
    // Qt binds these slots by name in setupUi: on_, the object name, the signal name. Renaming a
    // slot or a form object breaks the connection without a compile error.
    void on_jobPostprocessingRadioButton_toggled(bool checked);
    void on_helpButton_clicked();
    void on_SyncAllBGButton_clicked();
    void on_UnSyncAllBGButton_clicked();
    void on_BGSlider_valueChanged();
    void on_FGSlider_valueChanged();
    void on_expoSlider_valueChanged();
    void on_deviationSlider_valueChanged();
    void on_btnToAverage_clicked();
    void on_btnToCurrent_clicked();
    void on_BGEnablecheckBox_clicked();

private:
    void disableBody();
    void showApplied(const QString& text, const QString& style, bool enabled);

    Ui_JobPostprocessingWidget* ui;
    // The number last given to setBGBalEnabled; 0 until the first call.
    int m_balancingState = 0;
    // 0: nothing applied since setBGBalEnabled. 1: applied to the job. -1: turned off with the
    // disable button. 2: turned off by the header switch while applied, so switching on applies it
    // again.
    int m_syncState = 0;
    QAction* m_showAction = nullptr;
    QAction* m_haloAction = nullptr;
};

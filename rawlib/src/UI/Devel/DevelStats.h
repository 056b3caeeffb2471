#pragma once
// The "RAW Stats" tab of the developer panel: the raw statistics of the hot version, the
// raw-decoding switches they are measured with, and a series of ISO and median-green pairs over
// the selected versions.

#include "Asset/AssetRequestor.h"
#include "Catalogue/DbID.h"
#include "ui_DevelStats.h"

#include <QList>
#include <QWidget>

class DSModel;
class VersionAsset;

class DevelStats : public QWidget, public AssetRequestor, private Ui::DevelStats
{
    Q_OBJECT
public:
    explicit DevelStats(QWidget* parent = nullptr);
    ~DevelStats() override;

    virtual void loadSettings();
    virtual void saveSettings() {}

    DSModel* model() const { return m_model; }
    // The series over these versions, in this order; the text it shows.
    QString calcSeries(const QList<DbID>& versions);
    QString seriesText() const { return lblSeries->text(); }

public slots:
    void hotnessChanged(const AssetPtr<VersionAsset>& newhot);
    void on_calcSeries_clicked();
    void on_calculateButton_clicked();
    void on_blackSub_toggled(bool b);
    void on_inputScale_toggled(bool b);
    void on_applyGains_toggled(bool b);
    void on_processCenter_toggled(bool b);
    void on_chkHighlightRecovery_toggled(bool b);
    void on_btnCopy_clicked();

private:
    DSModel* m_model;
};

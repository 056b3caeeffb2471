#pragma once
// The metadata set panel: a drop-down of the metadata sets (put into the header of the dock panel
// that holds it), a "Manage..." button and a docked EXIF panel showing the chosen set. The choice
// is remembered per dock panel under "LastRun/<panel>/<content>/LastSelected".

#include "ui_SimpleMetaDataSetsWidget.h"

#include <QPointer>
#include <QWidget>

class CExifWidget;
class CIptcDataSet;
class DWidget;
class QComboBox;

class CMetadataWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CMetadataWidget(QWidget* parent = nullptr);
    ~CMetadataWidget() override;

    QString registryKey() const;
    QSize sizeHint() const override;

    CExifWidget* panel() const { return m_panel; }
    QComboBox* comboBox() const { return m_combo; }
    DWidget* dockPanel() const { return m_dock; }
    Ui_SimpleMetaDataSetsWidget& form() { return m_form; }

    static int minimumPanelHeight() { return 81; }

public Q_SLOTS:
    void showManager();
    void updateMenu();
    void comboSelectionChanged(int index);
    void updateWidget();
    void dataChanged(CIptcDataSet* set);
    void preferenceChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CExifWidget* m_panel;
    // Held by the dock panel's header once placed there, which may delete it first.
    QPointer<QComboBox> m_combo;
    Ui_SimpleMetaDataSetsWidget m_form;
    bool m_firstShow = true;
    DWidget* m_dock = nullptr;
};

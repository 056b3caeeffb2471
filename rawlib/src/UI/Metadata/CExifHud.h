#pragma once
// The EXIF heads-up display: a floating EXIF panel that shows the metadata set chosen in the
// preferences ("/Preferences/Display/exifToolIptcDataSet") and follows the mouse pointer.

#include "UI/Panels/CHudWidget.h"

class CExifWidget;
class CIptcDataSet;

class CExifHud : public CHudWidget
{
    Q_OBJECT
public:
    explicit CExifHud(QWidget* parent = nullptr);
    ~CExifHud() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    CExifWidget* panel() const { return m_panel; }
    QString setName() const { return m_setName; }

    // How far from the pointer the display sits.
    static QPoint pointerOffset() { return QPoint(20, 20); }

public Q_SLOTS:
    void dataChanged(CIptcDataSet* set);
    void nameChanged(CIptcDataSet* set, QString oldName);
    void updateWidget();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CExifWidget* m_panel;
    QString m_setName;
};

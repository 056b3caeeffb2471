#pragma once
// A date and time row ("Date", "DigitizedDateTime", "GPSTimeStamp"). An unset date shows as the
// editor's minimum and stays unset until the user changes it; a change is written in the SQL form.

#include "UI/Metadata/IPropertyCell.h"

#include <QDateTime>

class QDateTimeEdit;

class CDateTimePropertyCell : public IPropertyCell
{
    Q_OBJECT
public:
    CDateTimePropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
    ~CDateTimePropertyCell() override;

    QWidget* propertyWidget() const override;
    QWidget* valueWidget() const override;
    void update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    QString property() const override { return m_key; }
    void setReadOnly(bool readOnly) override;
    void clearFocus() override;

    QDateTimeEdit* editor() const { return m_edit; }
    static QDateTime minimumDateTime();

public Q_SLOTS:
    void dateTimeEditingFinished();

private:
    QString m_key;
    QLabel* m_name;
    QDateTimeEdit* m_edit;
    IptcDataDisplay* m_display;
    AssetPtr<VersionAsset> m_version;
};

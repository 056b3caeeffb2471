#pragma once
// A read-only row: EXIF values, the GPS fields and the file names, as selectable text.

#include "UI/Metadata/IPropertyCell.h"

class CLabelPropertyCell : public IPropertyCell
{
public:
    CLabelPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
    ~CLabelPropertyCell() override;

    QWidget* propertyWidget() const override;
    QWidget* valueWidget() const override;
    void update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    QString property() const override { return m_key; }
    void setReadOnly(bool) override {}
    void clearFocus() override {}

private:
    QString m_key;
    QLabel* m_name;
    QLabel* m_value;
};

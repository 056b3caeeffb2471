#pragma once
// A keyword or category row: the keyword panel in its single-version mode, for the version the
// EXIF panel shows.

#include "UI/Metadata/IPropertyCell.h"

class KeywordSettingsWidget;
class QPoint;

class CKeywordPropertyCell : public IPropertyCell
{
    Q_OBJECT
public:
    CKeywordPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
    ~CKeywordPropertyCell() override;

    QWidget* propertyWidget() const override;
    QWidget* valueWidget() const override;
    void update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    QString property() const override { return m_key; }
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    void clearFocus() override;

    KeywordSettingsWidget* keywordWidget() const { return m_value; }

public Q_SLOTS:
    void contextMenuRequested(QPoint pos);

private:
    QString m_key;
    QLabel* m_name;
    KeywordSettingsWidget* m_value;
    IptcDataDisplay* m_display;
    AssetPtr<VersionAsset> m_version;
    bool m_readOnly = false;
};

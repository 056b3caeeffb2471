#pragma once
// The lens row: a drop-down that shows the stored lens and, at its first highlight after a load,
// lists the lenses the lens database knows for the version's camera.

#include "UI/Metadata/IPropertyCell.h"

#include <QStringList>

class QComboBox;

class CComboPropertyCell : public IPropertyCell
{
    Q_OBJECT
public:
    CComboPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
    ~CComboPropertyCell() override;

    QWidget* propertyWidget() const override;
    QWidget* valueWidget() const override;
    void update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    QString property() const override { return m_key; }
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    void clearFocus() override;
    virtual void addItems(QStringList& items);

    QComboBox* comboBox() const { return m_combo; }
    bool fillPending() const { return m_fillPending; }

public Q_SLOTS:
    void comboCurrentIndexChanged(QString text);
    void comboCurrentHighlightedChanged(QString text);

private:
    QString m_key;
    QLabel* m_name;
    QComboBox* m_combo;
    IptcDataDisplay* m_display;
    bool m_readOnly = false;
    AssetPtr<VersionAsset> m_version;
    bool m_fillPending = true;
};

#pragma once
// A one-line text row for an editable metadata option without a kind of its own; the edit is
// written when it ends, simplified, unless the text is the one shown.

#include "UI/Metadata/IPropertyCell.h"

class QLineEdit;
class QPoint;

class CSingleLinePropertyCell : public IPropertyCell
{
    Q_OBJECT
public:
    CSingleLinePropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
    ~CSingleLinePropertyCell() override;

    QWidget* propertyWidget() const override;
    QWidget* valueWidget() const override;
    void update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    QString property() const override { return m_key; }
    void setReadOnly(bool readOnly) override;
    void clearFocus() override;

    QLineEdit* editor() const { return m_edit; }
    // The completion menu's choice applied as a choice of `text` would be.
    void applySuggestion(const QString& text);

public Q_SLOTS:
    void lineEditEditingFinished();
    void lineEditTextChanged(QString text);
    void contextMenuRequested(QPoint pos);

private:
    QString m_key;
    QLabel* m_name;
    QLineEdit* m_edit;
    IptcDataDisplay* m_display;
    AssetPtr<VersionAsset> m_version;
};

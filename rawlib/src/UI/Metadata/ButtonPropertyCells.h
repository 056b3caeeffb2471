#pragma once
// The rows that set a small integer with one click on a row of icon buttons: the rating (0 to 5
// stars), the colour label (none, red, yellow, green, blue, purple) and the pick flag (cleared,
// pick, reject). A button's index is the value it sets; clicking the current value does nothing.

#include "UI/Metadata/IPropertyCell.h"

#include <QVector>

class CIconButton;
class QIcon;

// What the three rows share: the button row, the read-only state, the held version and the click.
class ButtonRowPropertyCell : public IPropertyCell
{
    Q_OBJECT
public:
    ~ButtonRowPropertyCell() override;

    QWidget* propertyWidget() const override;
    QWidget* valueWidget() const override;
    void update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    QString property() const override { return m_key; }
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    void clearFocus() override {}

    bool isReadOnly() const { return m_readOnly; }
    CIconButton* button(int index) const { return m_buttons.value(index); }
    int buttonCount() const { return m_buttons.size(); }
    // The index whose button shows its lit icon, for a row that lights one (-1 for none).
    virtual bool isLit(int index) const = 0;

public Q_SLOTS:
    void clicked(bool checked);

protected:
    ButtonRowPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
    // Makes button `index` with its icon and tooltip.
    void addButton(int index, QIcon* icon, const QString& toolTip);
    void finishRow();
    // The value of the held version, as the row reads it when loading.
    virtual int readValue(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) = 0;
    virtual void light(int value) = 0;

    static QIcon* loadIcon(const char* file);
    static int toInt(const QString& text);

    QString m_key;
    QLabel* m_name;
    QWidget* m_value;
    IptcDataDisplay* m_display;
    bool m_readOnly = true;
    AssetPtr<VersionAsset> m_version;
    QVector<CIconButton*> m_buttons;
    QVector<QIcon*> m_icons; // owned
};

class CRatingPropertyCell : public ButtonRowPropertyCell
{
    Q_OBJECT
public:
    CRatingPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
    bool isLit(int index) const override;

protected:
    int readValue(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    void light(int value) override;

private:
    QIcon* m_starOn;
    QIcon* m_starOff;
    QIcon* m_noStar;
    int m_lit = 0;
};

// A row that lights exactly the button of the value (none for a value out of range).
class OneOfPropertyCell : public ButtonRowPropertyCell
{
    Q_OBJECT
public:
    bool isLit(int index) const override { return index == m_lit; }

protected:
    using ButtonRowPropertyCell::ButtonRowPropertyCell;
    void addChoice(int index, const char* offFile, const char* onFile, const QString& toolTip);
    int readValue(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    void light(int value) override;

    QVector<QIcon*> m_off;
    QVector<QIcon*> m_on;
    int m_lit = -1;
};

class CLabelControlPropertyCell : public OneOfPropertyCell
{
    Q_OBJECT
public:
    CLabelControlPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
};

class CTagControlPropertyCell : public OneOfPropertyCell
{
    Q_OBJECT
public:
    CTagControlPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
};

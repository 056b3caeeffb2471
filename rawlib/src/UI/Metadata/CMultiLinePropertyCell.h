/*
 * Splits the row in two: a widget that watches its text editor for the end of an edit, and a cell
 * that knows the key and the version and decides whether to write. The widget calls back through
 * its owner pointer, so the cell must register itself with setOwner.
 */
#pragma once
// The description row: a wrapped text editor of three lines in which Return ends the edit instead
// of breaking the line. The edit is written unchanged when it differs from the value shown.

#include "UI/Metadata/IPropertyCell.h"

#include <QTextEdit>
#include <QWidget>

class CMultiLinePropertyCell;
class QPoint;

class PropertyCellMultiLineWidget : public QWidget
{
    Q_OBJECT
public:
    PropertyCellMultiLineWidget(QWidget* parent = nullptr, const char* name = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags());
    ~PropertyCellMultiLineWidget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void forceClearFocus();
    // Not owned; without an owner, finished edits are ignored.
    void setOwner(CMultiLinePropertyCell* owner) { m_owner = owner; }
    QTextEdit* editor() { return &m_edit; }

public Q_SLOTS:
    virtual void editChanged();

private:
    QTextEdit m_edit;
    // True only from a focus loss or an unfocused Return until the editor's next event.
    bool m_commitPending = false;
    CMultiLinePropertyCell* m_owner = nullptr;
};

class CMultiLinePropertyCell : public IPropertyCell
{
    Q_OBJECT
public:
    CMultiLinePropertyCell(QString key, IptcDataDisplay* display, QWidget* parent);
    ~CMultiLinePropertyCell() override;

    QWidget* propertyWidget() const override;
    QWidget* valueWidget() const override;
    void update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) override;
    QString property() const override { return m_key; }
    // Only stored; the editor itself changes at the next update.
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    void clearFocus() override;

    void editFinished();
    void applySuggestion(const QString& text);
    PropertyCellMultiLineWidget* multiLineWidget() const { return m_value; }

public Q_SLOTS:
    void contextMenuRequested(QPoint pos);

private:
    QString m_key;
    QLabel* m_name;
    PropertyCellMultiLineWidget* m_value;
    // Borrowed from the EXIF panel, which has to outlive the cell's use of it.
    IptcDataDisplay* m_display;
    AssetPtr<VersionAsset> m_version;
    bool m_readOnly = false;
};

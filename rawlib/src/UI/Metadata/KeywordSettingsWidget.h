#pragma once
// The keyword panel: a plain-text editor of one multi-value metadata option ("keywordlist",
// "Category", "SupplementalCategory") for one version or for the selection. Values that only
// some of the shown versions carry are coloured; an edit is written as one undoable change list
// of removals ("-value") and additions, so partly carried values stay where they are.

#include "Asset/AssetRequestor.h"
#include "Utilities/BString.h"
#include "Catalogue/DbID.h"

#include <QMap>
#include <QString>
#include <QTextEdit>
#include <QWidget>

class VersionAsset;

class KeywordSettingsWidget : public QWidget, public AssetRequestor
{
    Q_OBJECT
public:
    KeywordSettingsWidget(QString optionName, QWidget* parent = nullptr, const char* name = nullptr,
                          Qt::WindowFlags flags = Qt::WindowFlags());
    ~KeywordSettingsWidget() override;

    void versionHover(const AssetPtr<VersionAsset>& version);
    void addKeyword(QString value);
    void clearKeywordsFromEdit();
    void forceClearFocus();
    void setKeywords(QString) {}
    void setSingleVersionMode(bool on) { m_singleVersionMode = on; }
    bool singleVersionMode() const { return m_singleVersionMode; }

    QTextEdit* keywordEdit() { return &m_edit; }
    QString loadedText() const { return QString(m_loadedText); }
    const QMap<QString, int>& counts() const { return m_counts; }
    DbID loadedId() const { return m_id; }
    QString optionName() const { return m_optionName; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;

    // The colours of values that not every shown version carries.
    static const char* hotOnlyColour() { return "#8DB98D"; }
    static const char* partlyColour() { return "#BC8B8D"; }

public Q_SLOTS:
    void hotnessChanged(const AssetPtr<VersionAsset>& version);
    virtual void editChanged();

private:
    void clearLoaded();
    // The stored form with blanks after "," and ";", escaped for the editor's HTML.
    static QString displayHtml(const QString& stored);
    // Ends the edit on Return or focus loss, committing at most once.
    void endEdit(bool explicitCommit);

    QTextEdit m_edit;
    bool m_commitPending = false;
    BString m_loadedText;
    DbID m_id;
    AssetPtr<VersionAsset> m_version;
    QMap<QString, int> m_counts;
    bool m_singleVersionMode = false;
    QString m_optionName;
};

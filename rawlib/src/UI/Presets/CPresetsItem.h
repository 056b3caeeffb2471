#pragma once
// One node of the presets tree: the root stands for the presets home, a folder item for one of its
// sub-folders, a preset item for one ".xmp" file holding the settings text form.

#include <QList>
#include <QString>

class LocaleMapper;
class Settings;

class CPresetsItem
{
public:
    // Takes ownership of the settings.
    CPresetsItem(const QString& name, CPresetsItem* parent, Settings* settings);
    CPresetsItem(const CPresetsItem&) = delete;
    CPresetsItem& operator=(const CPresetsItem&) = delete;
    virtual ~CPresetsItem();

    void addChild(CPresetsItem* child);
    void setFolder(bool folder);
    int row() const;

    QString path() const;
    QString filePath() const;
    QString fileName() const;
    QString relativePath() const;
    QString displayName() const;
    LocaleMapper* localeMapper() const;

    Settings* settings();
    // Reads the preset file at `path` + ".xmp"; the caller owns the result.
    Settings* loadSettings(const QString& path);
    [[nodiscard]] bool saveSettings();
    [[nodiscard]] bool createFolder();

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    bool isFolder() const { return m_folder; }
    bool showsInMenu() const { return m_showsInMenu; }
    void setShowsInMenu(bool on) { m_showsInMenu = on; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool on) { m_expanded = on; }
    CPresetsItem* parent() const { return m_parent; }
    const QList<CPresetsItem*>& children() const { return m_children; }

private:
    Settings* m_settings;
    QString m_name;
    bool m_showsInMenu = false;
    bool m_folder = false;
    bool m_expanded = false;
    CPresetsItem* m_parent;
    QList<CPresetsItem*> m_children;
    LocaleMapper* m_localeMapper = nullptr;
};

#pragma once
// One row of the EXIF panel: the name of a metadata property and a widget with its value for one
// version. A cell is no widget itself; it owns its two widgets (parented to the panel for layout)
// and turns an edit into one undoable change of the version it last loaded.

#include "Asset/Asset.h"

#include <QObject>
#include <QString>
#include <QVariant>

class IptcDataDisplay;
class QLabel;
class QMenu;
class QWidget;
class VersionAsset;

class IPropertyCell : public QObject
{
    Q_OBJECT
public:
    IPropertyCell() = default;
    ~IPropertyCell() override = default;

    virtual QWidget* propertyWidget() const = 0;
    virtual QWidget* valueWidget() const = 0;
    virtual void update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version) = 0;
    virtual QString property() const = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    virtual void clearFocus() = 0;

    // The name text of a key: the display's name, or the key itself without a display.
    static QString nameText(const QString& key, IptcDataDisplay* display);
    // The name label every cell puts into column 0.
    static QLabel* makeNameLabel(const QString& key, IptcDataDisplay* display, QWidget* parent,
                                 Qt::Alignment alignment);
    // A delta holding only `key` = `value`, handed to the panel's commit for the version.
    static void commit(IptcDataDisplay* display, QString key, const AssetPtr<VersionAsset>& version, QVariant value);

    // The completion menu of a field: its earlier values in the version's catalogue, at most
    // kMaxSuggestions; the chosen text, or an empty one when nothing (or the placeholder) was chosen.
    static constexpr int kMaxSuggestions = 10;
    static QString chooseSuggestion(IptcDataDisplay* display, const QString& key, const AssetPtr<VersionAsset>& version);
    // The menu of those suggestions, without parent; the caller deletes it.
    static QMenu* suggestionMenu(IptcDataDisplay* display, const QString& key, const AssetPtr<VersionAsset>& version);
};

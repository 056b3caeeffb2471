/*
 * Builds the name label of a metadata row, turns an edited value into a settings delta for one
 * version, and offers a field's earlier values in a popup menu. The functions are static and take
 * display, key and version as arguments, so nothing is kept between calls. Without a version no
 * commit is made and the menu holds only its placeholder entry.
 */
#include "UI/Metadata/IPropertyCell.h"

#include "UI/Metadata/CExifWidget.h"
#include "Keywords/IptcDataDisplay.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>

#include <memory>

QString IPropertyCell::nameText(const QString& key, IptcDataDisplay* display)
{
    return display ? display->getDisplayName(key) : key;
}

QLabel* IPropertyCell::makeNameLabel(const QString& key, IptcDataDisplay* display, QWidget* parent,
                                     Qt::Alignment alignment)
{
    const QString name = nameText(key, display);
    auto* label = new QLabel(name + QLatin1Char(':'), parent);
    label->setObjectName(QStringLiteral("MetadataLabel"));
    label->setToolTip(name);
    label->setAlignment(alignment);
    return label;
}

void IPropertyCell::commit(IptcDataDisplay* display, QString key, const AssetPtr<VersionAsset>& version,
                           QVariant value)
{
    if (version.isNull())
        return;
    auto* delta = new Settings(true);
    if (display)
        display->setOptionListValue(delta->layerByID(0)->options, key, value);
    CExifWidget::dataChanged(version->dbId(), delta);
}

QMenu* IPropertyCell::suggestionMenu(IptcDataDisplay* display, const QString& key,
                                     const AssetPtr<VersionAsset>& version)
{
    auto* menu = new QMenu;
    const QStringList suggestions =
        display && !version.isNull() ? display->autoCompleteList(key, version->dbId().db) : QStringList();
    // The text goes in the data: a menu entry reads "&" as a shortcut mark.
    for (int i = 0; i < suggestions.size() && i < kMaxSuggestions; ++i) {
        // replace() works in place, so the label is made from a copy: "R&D" becomes the action
        // text "R&&D", while the data set from the list stays "R&D".
        QString shown = suggestions.at(i);
        menu->addAction(shown.replace(QLatin1Char('&'), QStringLiteral("&&")))->setData(suggestions.at(i));
    }
    if (suggestions.isEmpty())
        menu->addAction(tr("no suggestions available"));
    return menu;
}

QString IPropertyCell::chooseSuggestion(IptcDataDisplay* display, const QString& key,
                                        const AssetPtr<VersionAsset>& version)
{
    std::unique_ptr<QMenu> menu(suggestionMenu(display, key, version));
    QAction* chosen = menu->exec(QCursor::pos());
    // The placeholder carries no data, so choosing it gives the same empty string as closing the
    // menu. The text is copied out before the menu, which owns the action, is destroyed.
    return chosen ? chosen->data().toString() : QString();
}

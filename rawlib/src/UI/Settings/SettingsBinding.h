#pragma once
// How a control of a tool panel names its option: the object name up to its last "_", and the
// plug-in group and plug-in read from the control or its ancestors below the settings window.

#include <QString>

class QObject;

namespace SettingsBinding {
// The object name up to its last "_"; the whole name when it has none.
QString optionName(const QString& objectName);

struct Owner {
    QString group;         // first non-empty "DORRIN_PLUGIN_GROUP" met walking up
    QString pluginName;    // first non-empty "DORRIN_PLUGIN_NAME" met walking up
    QObject* settingsWindow = nullptr; // the enclosing settings window, or null
};
// Walks from `who` upwards and stops at the first settings window.
Owner walk(QObject* who);
// 0 for an empty group; else the plug-in manager's id of the group (negative when unknown).
int ownerId(const QString& group);
// The owner of a form or control from its own "DORRIN_PLUGIN_GROUP" property alone.
int ownerOfProperty(const QObject* object);
// Whether the option table marks the option as a metadata option (attribute 0x10000).
bool isMetadataOption(int id, int owner);
} // namespace SettingsBinding

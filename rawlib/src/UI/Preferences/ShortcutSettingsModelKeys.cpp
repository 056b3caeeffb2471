// Setting an action's key by name, kept in a file of its own: the keyword and copy-set code
// call only this, and a program that keeps its actions elsewhere (the copy-set tests) can put
// its own in its place without taking in the rest of the model.
#include "UI/Preferences/ShortcutSettingsModel.h"

int ShortcutSettingsModel::setKeyforAction(QString name, QKeySequence sequence)
{
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return -1;
    it->setKey(sequence);
    return 0;
}

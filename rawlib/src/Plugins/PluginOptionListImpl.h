#pragma once
// The plug-in view of one option list. Every BaseOptionList makes its own in its constructor and
// deletes it in its destructor.

#include "Plugins/kit/PluginViews_0.h"

class BaseOptionList;

class PluginOptionListImpl : public PluginOptionList_0
{
public:
    explicit PluginOptionListImpl(BaseOptionList* list) : m_list(list) {}

    // found: the list holds a value of the option's type; otherwise the table's default comes back.
    int getInt(int id, int owner, bool& found) const override;
    double getDouble(int id, int owner, bool& found) const override;
    bool getBool(int id, int owner, bool& found) const override;
    QString getString(int id, int owner, bool& found) const override;
    QVariant getVariant(int id, int owner, bool& found) const override;
    QString getDescription(int id, int owner, bool& found) const override;
    // false for an option unknown to the table; nothing is stored then.
    bool setInt(int id, int owner, int value) override;
    bool setDouble(int id, int owner, double value) override;
    bool setBool(int id, int owner, bool value) override;
    bool setString(int id, int owner, QString value) override;
    bool setVariant(int id, int owner, QVariant value) override;
    bool clear(int id, int owner) override;
    bool contains(int id, int owner) override;

    BaseOptionList* list() const { return m_list; }

private:
    BaseOptionList* m_list;
};

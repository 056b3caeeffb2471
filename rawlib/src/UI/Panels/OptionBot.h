#pragma once
// Translations between an integer option's stored value and the index its control shows, for the
// options whose combo boxes list the choices in another order.

#include <QMap>
#include <QString>

class OptionTransformer
{
public:
    OptionTransformer() = default;
    OptionTransformer(QString name, QMap<int, int>& map);

    // Stored value to displayed index; 0 when unknown.
    int xformFromOption(int value) const;
    // Displayed index to stored value (the smallest such); 0 when unknown.
    int xformFromDisplay(int value) const;

    QString optionName;
    QMap<int, int> valueMap;
};

class OptionBot
{
public:
    static OptionBot& instance();

    bool contains(QString name) const;
    // The name's transformer; an unknown name gets an empty one, whose translations give 0.
    OptionTransformer& transformer(QString name);

private:
    OptionBot();
    QMap<QString, OptionTransformer> m_transformers;
};

#pragma once
// Elects one object, the most recent to claim it, among all objects sharing a name.
// GUI thread only.
#include <QMap>
#include <QString>

class Oner
{
public:
    explicit Oner(QString name);
    virtual ~Oner();

    void beOne();
    bool theOne() const;
    bool anyOne() const;

    static QMap<QString, Oner*> s_ones;

private:
    QString m_name;
};

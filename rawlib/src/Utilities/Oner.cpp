#include "Utilities/Oner.h"

QMap<QString, Oner*> Oner::s_ones;

Oner::Oner(QString name) : m_name(std::move(name)) {}

Oner::~Oner()
{
    // A destroyed object must not stay elected: its address could be reused.
    auto it = s_ones.find(m_name);
    if (it != s_ones.end() && it.value() == this)
        s_ones.erase(it);
}

void Oner::beOne() { s_ones.insert(m_name, this); }

bool Oner::theOne() const
{
    auto it = s_ones.constFind(m_name);
    return it != s_ones.constEnd() && it.value() == this;
}

bool Oner::anyOne() const { return s_ones.contains(m_name); }

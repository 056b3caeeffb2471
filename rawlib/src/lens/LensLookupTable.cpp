// Lens id tables: loading their text files and looking ids up in both directions.

#include "lens/LensLookupTable.h"

#include "lens/LensDbUtils.h"

#include <QFile>
#include <QtDebug>

bool loadLensTableMap(const QString& folder, const std::string& lowerMaker, std::map<std::string, std::string>& ids)
{
    const QString path = folder + QLatin1String("profile_") + QString::fromStdString(lowerMaker) +
                         QLatin1String("lenstable.txt");
    QFile file(path);
    // Read as bytes: a carriage return before the line feed stays part of the name.
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug("Couldn't open lens table file: %s", qUtf8Printable(path));
        return false;
    }
    qDebug("load lens IDs from table file: %s", qUtf8Printable(path));
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const int bar = line.indexOf('|');
        if (bar < 0)
            continue;
        const std::string id = line.left(bar).toStdString();
        if (ids.count(id)) {
            qDebug() << "duplicate" << lowerMaker.c_str() << "lens table id" << id.c_str();
            continue;
        }
        const QString name = QString::fromUtf8(line.mid(bar + 1));
        ids.emplace(id, LensProfile::DbUtils::updateLensName(name).toStdString());
    }
    return true;
}

bool LensLookupTable::load(const QString& folder)
{
    return loadLensTableMap(folder, lowerMaker, ids);
}

bool LensLookupTable::getLensId(const std::string& id, std::string& name) const
{
    const auto hit = ids.find(id);
    if (hit == ids.end()) {
        name.clear();
        return false;
    }
    name = hit->second;
    return true;
}

std::vector<std::string> LensLookupTable::getKeysForValue(const std::string& name) const
{
    std::vector<std::string> keys;
    for (const auto& entry : ids)
        if (entry.second == name)
            keys.push_back(entry.first);
    return keys;
}

bool LensLookupTable::insertLensInfo(const std::string& id, const std::string& name)
{
    const auto hit = ids.find(id);
    if (hit == ids.end()) {
        ids.emplace(id, name);
        return true;
    }
    if (hit->second == name || name.empty())
        return false;
    hit->second = name;
    return true;
}

LookupTables::LookupTables()
{
    canon = addTableFor("Canon", true);
    nikon = addTableFor("Nikon", false);
    pentax = addTableFor("Pentax", false);
    minolta = addTableFor("Minolta", true);
    olympus = addTableFor("Olympus", false);
    panasonic = addTableFor("Panasonic", false);
    sony = addTableFor("Sony", false);
    samsung = addTableFor("Samsung", false);
    fujifilm = addTableFor("Fujifilm", false);
}

LensLookupTable* LookupTables::addTableFor(const std::string& maker, bool numberedAlternatives)
{
    if (LensLookupTable* existing = get(maker))
        return existing;
    auto table = std::make_unique<LensLookupTable>();
    table->lowerMaker = LensProfile::DbUtils::toLower(maker);
    table->maker = maker;
    table->numberedAlternatives = numberedAlternatives;
    tables.push_back(std::move(table));
    return tables.back().get();
}

LensLookupTable* LookupTables::get(const std::string& name) const
{
    for (const auto& table : tables)
        if (table->lowerMaker == name || table->maker == name)
            return table.get();
    return nullptr;
}

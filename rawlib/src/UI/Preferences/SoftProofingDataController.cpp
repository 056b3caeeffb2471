/*
 * Owns the list of profile entries and moves it between memory and its file. Loading keeps only
 * entries whose profile exists, with absolute paths, and the constructor then checks the active
 * profile in the globals against that list. Paths are cleaned on the way in, so a lookup can
 * compare plain text.
 */
#include "UI/Preferences/SoftProofingDataController.h"

#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Preferences/SoftProofingData.h"
#include "Options/XMLPropertyScribe.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

QObject* createEntry()
{
    return SoftProofingData::createSoftProofingData();
}

} // namespace

SoftProofingDataController::SoftProofingDataController() : QObject(nullptr)
{
    load();
    // An empty active profile matches nothing either, as load drops entries without a path, so
    // soft proofing is switched off for it too.
    if (globals && !containsProfile(globals->softProofingProfile)) {
        globals->setSoftProofingProfile(QString());
        globals->setUseSoftProofing(false);
    }
}

SoftProofingDataController::~SoftProofingDataController()
{
    clear();
}

QString SoftProofingDataController::listFilePath()
{
    return (globals ? QString(globals->userHome) : QString()) + QStringLiteral("/softProofProfiles.xml");
}

void SoftProofingDataController::clear()
{
    qDeleteAll(m_entries);
    m_entries.clear();
}

bool SoftProofingDataController::load()
{
    CXMLPropertyScribe scribe;
    const bool read = scribe.loadDocument(listFilePath());
    // The old list goes even when the file could not be read, so a failed load leaves the list
    // empty.
    clear();
    QList<QObject*> imported;
    if (!read || !scribe.importXML(imported, &createEntry)) {
        qDeleteAll(imported);
        qDebug("SoftProofingDataController::load - Error loading softProofing");
        return false;
    }
    const QString profiles = (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/Profiles/");
    for (QObject* object : imported) {
        auto* entry = static_cast<SoftProofingData*>(object);
        const QString cleaned = QDir::cleanPath(entry->profileFullPath());
        QFileInfo found(cleaned);
        // A profile that moved is looked for by name: a missing "/old/a.icc" is tried as "a.icc"
        // in the Profiles folder of the system home.
        if (!found.exists())
            found = QFileInfo(profiles + QFileInfo(cleaned).fileName());
        // The test for empty text is needed: with no file name the fallback is the Profiles folder
        // itself, which may well exist.
        if (cleaned.isEmpty() || !found.exists()) {
            delete entry;
            continue;
        }
        entry->setProfileFullPath(found.absoluteFilePath());
        m_entries.append(entry);
    }
    return true;
}

bool SoftProofingDataController::save()
{
    CXMLPropertyScribe scribe;
    QList<QObject*> objects;
    for (SoftProofingData* entry : m_entries)
        objects.append(entry);
    // The scribe writes a temporary file and renames it over the old one: a failed write keeps it.
    const bool ok = scribe.exportXML(objects) && scribe.saveDocument(listFilePath());
    if (!ok)
        qDebug("SoftProofingDataController::save - Error saving softProofing");
    return ok;
}

bool SoftProofingDataController::addData(QList<SoftProofingData*>* entries)
{
    // The old entries are deleted first, so the list passed in must not hold pointers got from
    // getData. The new entries belong to the controller from here on, even when the save fails.
    clear();
    if (entries)
        for (SoftProofingData* entry : *entries) {
            if (!entry)
                continue;
            entry->setProfileFullPath(QDir::cleanPath(entry->profileFullPath()));
            m_entries.append(entry);
        }
    return save();
}

SoftProofingData* SoftProofingDataController::getData(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index) : nullptr;
}

QStringList SoftProofingDataController::profileList() const
{
    QStringList paths;
    for (const SoftProofingData* entry : m_entries)
        paths << entry->profileFullPath();
    return paths;
}

SoftProofingData* SoftProofingDataController::findProfile(QString path) const
{
    // Only the argument is cleaned here, "/a/../b.icc" to "/b.icc"; the entries were cleaned when
    // they were taken in.
    const QString cleaned = QDir::cleanPath(path);
    for (SoftProofingData* entry : m_entries)
        if (entry->profileFullPath() == cleaned)
            return entry;
    return nullptr;
}

SoftProofingDataController* GlobalsServices::createSoftProofingDataController()
{
    return new SoftProofingDataController;
}

void GlobalsServices::destroySoftProofingDataController(SoftProofingDataController* controller)
{
    delete controller;
}

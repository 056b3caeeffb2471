#pragma once
// The soft-proofing profile list and its file "softProofProfiles.xml" in the user folder. The
// active profile and the on/off switch are preferences of the globals, not part of the list.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class SoftProofingData;

class SoftProofingDataController : public QObject
{
    Q_OBJECT
public:
    // Loads the file, then clears the active profile (and switches soft proofing off) unless the
    // list offers it.
    SoftProofingDataController();
    ~SoftProofingDataController() override;

public Q_SLOTS:
    // Writes the list; false (and the file unchanged) when it cannot be written.
    virtual bool save();

public:
    // Replaces the list with the file's entries whose profiles are found; false on an unreadable file.
    virtual bool load();

    // Takes the non-null entries over (paths cleaned), replaces the list and saves.
    bool addData(QList<SoftProofingData*>* entries);
    int count() const { return m_entries.size(); }
    SoftProofingData* getData(int index) const;
    QStringList profileList() const;
    // The first entry whose path equals the cleaned argument, exactly.
    SoftProofingData* findProfile(QString path) const;
    bool containsProfile(QString path) const { return findProfile(std::move(path)) != nullptr; }

    static QString listFilePath();

private:
    void clear();

    QList<SoftProofingData*> m_entries;
};

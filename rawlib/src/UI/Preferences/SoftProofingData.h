#pragma once
// One candidate output profile of the soft-proofing list: its full path, stored as an object
// property so that the property scribe writes and reads it.

#include <QObject>
#include <QString>

class SoftProofingData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString profileFullPath READ profileFullPath WRITE setProfileFullPath STORED true)
public:
    explicit SoftProofingData(QString path);
    explicit SoftProofingData(SoftProofingData const* other);

    void copy(SoftProofingData const* other);
    QString profileFullPath() const { return m_profileFullPath; }
    void setProfileFullPath(const QString& path) { m_profileFullPath = path; }
    // The text after the last separator.
    QString profileFileName() const;

    // An entry with an empty path: the factory of the file's reader.
    static SoftProofingData* createSoftProofingData();

private:
    QString m_profileFullPath;
};

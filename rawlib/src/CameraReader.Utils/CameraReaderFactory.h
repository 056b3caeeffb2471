/*
 * Declares the registry entry that ties one camera group descriptor to the camera descriptors
 * registered under it, plus the concrete entry type used for such groups. Instance methods answer
 * for a single entry, while the static functions answer for the process as a whole. The shared
 * state is the list starting at s_list, chained through m_next. Because the list is searched from
 * the head, the order of registration decides which of two entries that accept the same file gets
 * it.
 */
#pragma once
// The registry of reader families and the choice of a reader for a file. Entries form a
// singly linked list with new entries at the head, so later registrations are tried first.

#include "Utilities/BString.h"

#include <QList>
#include <QString>
#include <QStringList>

// Only pointers and references to these appear below, so the declarations are enough; code that
// calls into them or deletes them must include their own headers.
class CameraReader;
class CameraDescriptor;
class CameraGroupDescriptor;

class CameraReaderFactory
{
public:
    virtual ~CameraReaderFactory();
    virtual CameraReader* singleFactory(QString const& path) = 0;
    virtual CameraReader* factoryForFile(QString const& path, QString const& make, QString const& model) = 0;
    // The string getters return references, so an implementation must hand out a string that
    // outlives the call, never a local or a temporary.
    virtual QString const& extension() = 0;
    virtual QString const& extension1() = 0;
    virtual QString const& maker() = 0;
    virtual QString const& fileFilter() = 0;
    virtual QString const& qualName() = 0;
    virtual bool handlesExtension(QString const& ext) const = 0;
    virtual bool handlesFile(QString const& path, QString const& make, QString const& model) const = 0;

    CameraReader* factoryForDescriptor(CameraDescriptor& descriptor, QString const& path, QString const& model);
    CameraDescriptor* getDescriptor(QString const& model) const;
    // Takes the descriptor when it returns true; false for a model already registered.
    bool add(CameraDescriptor* descriptor);
    CameraDescriptor* getAnyCameraDescriptor() const;
    CameraDescriptor* getSingleDescriptor();
    // The live list, not a snapshot: copy it before a loop that may also register descriptors.
    const QList<CameraDescriptor*>& descriptors() const { return m_descriptors; }
    CameraGroupDescriptor* group() const { return m_group; }
    CameraReaderFactory* next() const { return m_next; }
    // Only records the flag and does not look at m_descriptors, so an entry holding exactly one
    // descriptor still reports false until this is called.
    void setSingleDescriptor(bool v) { m_single = v; }
    bool singleDescriptor() const { return m_single; }

    // Registers the built-in families once per process.
    static void initialize();
    static void release();
    static CameraReader* createCameraReader(QString const& qualName, BString const& path);
    static CameraReader* createCameraReaderFromQualName(QString const& qualName, QString const& path);
    static CameraReader* createCameraReaderForFile(BString const& path);
    static CameraReaderFactory* getOrAddCameraReaderFactory(CameraGroupDescriptor* group);
    static bool supportedExtension(BString const& path);
    // The file utilities' hook forwards its suffix here unchanged, so the form of suffix accepted
    // here is that hook's contract too.
    static bool supportedUpperCaseExtension(QString const& ext);
    static void buildFileFilterList(QStringList& filters);
    static QString buildAllSupportedFilesString();
    static void buildFileTypeList(BString& types, BString& all);
    static void buildExtensionList(QStringList& extensions);

    // Walk from here through next() until null. Registering A, B and C in that order gives the
    // walk C, B, A.
    static CameraReaderFactory* s_list;

protected:
    explicit CameraReaderFactory(CameraGroupDescriptor* group);
    // Puts an entry at the head of the list.
    static void push(CameraReaderFactory* entry);

    // Null by default, which is what ends a walk of the list.
    CameraReaderFactory* m_next = nullptr;
    QList<CameraDescriptor*> m_descriptors;
    CameraGroupDescriptor* m_group;
    bool m_single = false;
};

// Adds no state of its own: it overrides the nine pure virtuals of the base, which makes it an
// entry that can be created.
class CameraReaderGroupFactory : public CameraReaderFactory
{
public:
    explicit CameraReaderGroupFactory(CameraGroupDescriptor* group) : CameraReaderFactory(group) {}
    CameraReader* singleFactory(QString const& path) override;
    CameraReader* factoryForFile(QString const& path, QString const& make, QString const& model) override;
    QString const& extension() override;
    QString const& extension1() override;
    QString const& maker() override;
    QString const& fileFilter() override;
    QString const& qualName() override;
    bool handlesExtension(QString const& ext) const override;
    bool handlesFile(QString const& path, QString const& make, QString const& model) const override;
};

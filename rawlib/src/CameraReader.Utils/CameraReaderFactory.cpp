// The reader registry and reader choice; see CameraReaderFactory.h.

#include "CameraReader.Utils/CameraReaderFactory.h"

#include "cameras/BuiltinReaderFamilies.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"
#include "Metadata/ExifList.h"

#include <QDebug>
#include <QFile>
#include <QObject>
#include <memory>
#include <stdexcept>

// Head of a singly linked list that owns its entries. The newest entry comes first, and searches
// take the first match.
CameraReaderFactory* CameraReaderFactory::s_list = nullptr;

namespace {
bool s_initialized = false;

// Make and model in simplified upper-case form; both always written.
void makeAndModelOf(const ExifList& list, QString& make, QString& model)
{
    // Brought to the same form as the descriptors' upper-case model names, so " Acme  x1 " becomes
    // "ACME X1" and can be found by getDescriptor(). A missing tag ends up as an empty string.
    make = QString(list.getString(QStringLiteral("TIFFTAG_MAKE"))).simplified().toUpper();
    model = QString(list.getString(QStringLiteral("TIFFTAG_MODEL"))).simplified().toUpper();
}
} // namespace

// Takes over the group: the destructor deletes it.
CameraReaderFactory::CameraReaderFactory(CameraGroupDescriptor* group) : m_group(group) {}

CameraReaderFactory::~CameraReaderFactory()
{
    // A camera module may register one object as the group and as a descriptor: it is
    // destroyed once, as the group.
    void* const shared = m_group ? dynamic_cast<void*>(m_group) : nullptr;
    // Worked out before anything is deleted, because dynamic_cast needs living objects. Casting to
    // void* gives the address of the complete object, so two different base pointers into one
    // object compare equal.
    QList<bool> isGroup;
    for (CameraDescriptor* d : m_descriptors)
        isGroup.append(shared && dynamic_cast<void*>(d) == shared);
    delete m_group;
    m_group = nullptr;
    // Skips the shared object, which went with the group above.
    for (int i = m_descriptors.size() - 1; i >= 0; --i)
        if (!isGroup[i])
            delete m_descriptors[i];
    m_descriptors.clear();
}

void CameraReaderFactory::push(CameraReaderFactory* entry)
{
    // Goes in at the front, so a family registered later is asked before the earlier ones.
    entry->m_next = s_list;
    s_list = entry;
}

// The reader is returned with plug-in and qualified name set, and belongs to the caller. Any
// exception on the way is swallowed and turned into null, which callers treat as "try the next
// family".
CameraReader* CameraReaderFactory::factoryForDescriptor(CameraDescriptor& descriptor, QString const& path,
                                                        QString const& model)
{
    CameraReader* reader = nullptr;
    try {
        // The reader gets a clone, so the registered descriptor stays with this factory and can
        // serve further readers.
        reader = new CameraReader(m_group, descriptor.clone(), BString(path));
        // The reader has to exist first, because the plug-in is given it as its engine.
        reader->setPlugin(descriptor.createPlugin(reader, m_group ? m_group->makerUpper() : QString(), model), false);
        reader->setQualName(BString(m_group ? m_group->qualName() : QString()));
        return reader;
    } catch (...) {
        // If the constructor itself threw, reader is still null and this does nothing.
        delete reader;
        return nullptr;
    }
}

// The result still belongs to the factory; don't delete it. An empty model finds nothing, even if
// a descriptor has an empty name.
CameraDescriptor* CameraReaderFactory::getDescriptor(QString const& model) const
{
    const QString key = model.simplified().toUpper();
    if (key.isEmpty())
        return nullptr;
    for (CameraDescriptor* d : m_descriptors)
        if (d->modelNameUpper() == key)
            return d;
    return nullptr;
}

// Takes ownership only when it returns true. On false, because the pointer or the model name is
// already present, the descriptor remains the caller's. Names are compared without regard to case
// or extra spaces: "Acme X1" and "ACME  x1" clash.
bool CameraReaderFactory::add(CameraDescriptor* descriptor)
{
    if (!descriptor)
        throw std::invalid_argument("Camera descriptor cannot be null!");
    if (m_descriptors.contains(descriptor))
        return false;
    const QString key = descriptor->modelName().simplified().toUpper();
    for (CameraDescriptor* d : m_descriptors)
        if (d->modelName().simplified().toUpper() == key)
            return false;
    m_descriptors.append(descriptor);
    return true;
}

// A clone that the caller must delete, or null for an empty family. getSingleDescriptor() below
// differs on both points: it returns the factory's own object and throws when there is none.
CameraDescriptor* CameraReaderFactory::getAnyCameraDescriptor() const
{
    return m_descriptors.isEmpty() ? nullptr : m_descriptors.first()->clone();
}

CameraDescriptor* CameraReaderFactory::getSingleDescriptor()
{
    if (m_descriptors.isEmpty())
        throw std::out_of_range("CameraReaderFactory: no descriptor");
    return m_descriptors.first();
}

// ---- slots through the group ----

CameraReader* CameraReaderGroupFactory::singleFactory(QString const& path)
{
    // Without a model there is nothing to choose a descriptor by, so this works just for a family
    // flagged to use its first one.
    if (!m_single)
        return nullptr;
    return factoryForDescriptor(*getSingleDescriptor(), path, QString());
}

CameraReader* CameraReaderGroupFactory::factoryForFile(QString const& path, QString const&, QString const& model)
{
    // For such a family the model is passed on to the plug-in but doesn't pick the descriptor, so
    // unknown or empty models work too. Otherwise the model must be one of the registered names.
    if (m_single && m_group->handlesFile(path))
        return factoryForDescriptor(*getSingleDescriptor(), path, model);
    CameraDescriptor* d = getDescriptor(model);
    return d ? factoryForDescriptor(*d, path, model) : nullptr;
}

QString const& CameraReaderGroupFactory::extension() { return m_group->extension(); }
QString const& CameraReaderGroupFactory::extension1() { return m_group->extension1(); }
// The upper-case form, not the maker as it was set.
QString const& CameraReaderGroupFactory::maker() { return m_group->makerUpper(); }
QString const& CameraReaderGroupFactory::fileFilter() { return m_group->fileFilter(); }
QString const& CameraReaderGroupFactory::qualName() { return m_group->qualName(); }
bool CameraReaderGroupFactory::handlesExtension(QString const& ext) const { return m_group->handlesExtension(ext); }
bool CameraReaderGroupFactory::handlesFile(QString const& path, QString const&, QString const&) const
{
    return m_group->handlesFile(path);
}

// ---- registry ----

void CameraReaderFactory::release()
{
    CameraReaderFactory* entry = s_list;
    // The list is emptied before the first delete, so a lookup made from a destructor finds no
    // half-destroyed entries.
    s_list = nullptr;
    while (entry) {
        // Read before the delete, since the link lives inside the entry.
        CameraReaderFactory* next = entry->m_next;
        delete entry;
        entry = next;
    }
}

// The qualified name is a preference, not a demand: if it is empty, unknown or gives no reader,
// the file itself decides. With an empty registry the result is null.
CameraReader* CameraReaderFactory::createCameraReader(QString const& qualName, BString const& path)
{
    if (!s_list)
        qDebug() << "CameraReaderFactory: No registered reader types.";
    else if (!qualName.isEmpty()) {
        for (CameraReaderFactory* e = s_list; e; e = e->m_next) {
            if (e->qualName() != qualName)
                continue;
            if (CameraReader* reader = e->singleFactory(QString(path)))
                return reader;
            // The first entry with that name settles it; the search by file below takes over.
            break;
        }
    }
    return createCameraReaderForFile(path);
}

// Strict counterpart of createCameraReader(): if the named family gives no reader, the result is
// null, and the file's make and model are not consulted.
CameraReader* CameraReaderFactory::createCameraReaderFromQualName(QString const& qualName, QString const& path)
{
    if (!s_list) {
        qDebug() << "CameraReaderFactory: No registered reader types.";
        return nullptr;
    }
    if (qualName.isEmpty())
        return nullptr;
    for (CameraReaderFactory* e = s_list; e; e = e->m_next)
        if (e->qualName() == qualName)
            return e->singleFactory(path);
    return nullptr;
}

// Searches in two passes. The first uses the make and model that a general metadata read finds;
// the second runs if families were passed over for lack of them, and lets their plug-ins read the
// file. Null means no family took it.
CameraReader* CameraReaderFactory::createCameraReaderForFile(BString const& bpath)
{
    if (!s_list) {
        qDebug() << "CameraReaderFactory: No registered document types.";
        return nullptr;
    }
    const QString path = QString(bpath);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        qDebug().noquote() << "CameraReaderFactory: filename has no extension" << QFile::encodeName(path);
        return nullptr;
    }
    // Keeps the dot: "a.raw" gives ".RAW".
    const QString ext = path.mid(dot).toUpper();
    QString make, model;
    {
        ExifList list;
        // On failure make and model stay empty, and the search still goes on: a family flagged to
        // use its first descriptor doesn't need them.
        if (list.loadMakerAndModel(bpath))
            makeAndModelOf(list, make, model);
    }
    // One without the other counts as not known.
    const bool haveMakeAndModel = !make.isEmpty() && !model.isEmpty();
    bool passedOver = false;
    for (CameraReaderFactory* e = s_list; e; e = e->m_next) {
        // This family wants its own plug-in to find the model. Probing costs a reader per
        // descriptor, so it waits until the other families have declined.
        if (!haveMakeAndModel && !e->m_group->easyGetModel()) {
            passedOver = true;
            continue;
        }
        if (e->handlesExtension(ext) && e->handlesFile(path, make, model))
            if (CameraReader* reader = e->factoryForFile(path, make, model))
                return reader;
    }
    // Without a skipped family a second pass would repeat the first with the same make and model.
    if (!passedOver)
        return nullptr;
    // Visits all the families again, not just the skipped ones, because a probe may meanwhile have
    // found a make and model that an entry further down the list recognises.
    for (CameraReaderFactory* e = s_list; e; e = e->m_next) {
        if (!e->handlesExtension(ext))
            continue;
        if (!haveMakeAndModel && !e->m_group->easyGetModel()) {
            for (CameraDescriptor* d : e->m_descriptors) {
                // Built solely to read the metadata and destroyed at the end of the turn. The
                // reader that is returned comes from factoryForFile() below.
                std::unique_ptr<CameraReader> trial(new CameraReader(e->m_group, d->clone(), bpath));
                trial->setPlugin(d->createPlugin(trial.get(), e->m_group->makerUpper(), QString()), false);
                if (!trial->plugin())
                    continue;
                ExifList list;
                CameraImageExifList wrapper(&list, false);
                if (trial->readExif(wrapper)) {
                    // Overwrites both values, so what counts afterwards is the last successful
                    // read.
                    makeAndModelOf(list, make, model);
                    // Leaves the descriptor loop alone; the family is then asked with the values
                    // found. haveMakeAndModel keeps its first value, so a later family of this
                    // sort probes again with its own plug-ins.
                    if (!make.isEmpty() && !model.isEmpty())
                        break;
                }
            }
        }
        if (e->handlesFile(path, make, model))
            if (CameraReader* reader = e->factoryForFile(path, make, model))
                return reader;
    }
    return nullptr;
}

// A new entry takes over the group. If the qualified name is already registered, the existing
// entry is returned and the group passed in is not taken, so compare the entry's group before
// giving yours up.
CameraReaderFactory* CameraReaderFactory::getOrAddCameraReaderFactory(CameraGroupDescriptor* group)
{
    if (!group)
        return nullptr;
    for (CameraReaderFactory* e = s_list; e; e = e->m_next)
        if (e->qualName() == group->qualName())
            return e;
    auto* entry = new CameraReaderGroupFactory(group);
    push(entry);
    return entry;
}

// Judges by the name alone; the file isn't opened and needn't exist.
bool CameraReaderFactory::supportedExtension(BString const& bpath)
{
    if (!s_list)
        return false;
    const QString path = QString(bpath);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = path.mid(dot).toUpper();
    for (CameraReaderFactory* e = s_list; e; e = e->m_next)
        if (e->handlesExtension(ext))
            return true;
    return false;
}

// The extension is handed on as it stands, so it needs its dot, as in supportedExtension(). An
// empty registry gives false because the loop doesn't run.
bool CameraReaderFactory::supportedUpperCaseExtension(QString const& ext)
{
    for (CameraReaderFactory* e = s_list; e; e = e->m_next)
        if (e->handlesExtension(ext))
            return true;
    return false;
}

QString CameraReaderFactory::buildAllSupportedFilesString()
{
    QString text;
    auto addOne = [&text](const QString& ext) {
        if (ext.isEmpty() || ext == QLatin1String("NONE") || text.contains(ext))
            return;
        // Both spellings are written for file systems that tell case apart: ".ABC" adds "*.ABC
        // *.abc " with a trailing space, which keeps the next pattern separate.
        text += QLatin1Char('*') + ext.toUpper() + QLatin1Char(' ') + QLatin1Char('*') + ext.toLower() +
                QLatin1Char(' ');
    };
    for (CameraReaderFactory* e = s_list; e; e = e->m_next) {
        // "NONE" marks a family without an extension. The whole entry is skipped on its first
        // extension, whatever the second one is.
        if (e->extension().isEmpty() || e->extension() == QLatin1String("NONE"))
            continue;
        addOne(e->extension());
        addOne(e->extension1());
    }
    return text;
}

// Appends to what the caller's list already holds. Two runs over the registry put families with a
// maker before those without, each group in registry order, and the combined filter comes last.
void CameraReaderFactory::buildFileFilterList(QStringList& filters)
{
    for (CameraReaderFactory* e = s_list; e; e = e->m_next)
        if (!e->maker().isEmpty() && !e->fileFilter().isEmpty())
            filters.append(e->fileFilter());
    for (CameraReaderFactory* e = s_list; e; e = e->m_next)
        if (e->maker().isEmpty() && !e->fileFilter().isEmpty())
            filters.append(e->fileFilter());
    filters.append(QObject::tr("All supported image types ( ") + buildAllSupportedFilesString() +
                   QStringLiteral(")"));
}

// Same order as buildFileFilterList(), but both outputs are overwritten and the entries are joined
// with ";;", the separator Qt's file dialogs expect. The combined entry is returned in all and is
// also the last one in types, so a dialog can preselect it.
void CameraReaderFactory::buildFileTypeList(BString& types, BString& all)
{
    QStringList parts;
    for (CameraReaderFactory* e = s_list; e; e = e->m_next)
        if (!e->maker().isEmpty() && !e->fileFilter().isEmpty())
            parts.append(e->fileFilter());
    for (CameraReaderFactory* e = s_list; e; e = e->m_next)
        if (e->maker().isEmpty() && !e->fileFilter().isEmpty())
            parts.append(e->fileFilter());
    const QString last = QStringLiteral("All supported files ( ") + buildAllSupportedFilesString() + QStringLiteral(")");
    parts.append(last);
    types = parts.join(QStringLiteral(";;"));
    all = last;
}

// Families may share an extension; it is listed once, at its first appearance. What the caller's
// list already contains counts as listed too.
void CameraReaderFactory::buildExtensionList(QStringList& extensions)
{
    for (CameraReaderFactory* e = s_list; e; e = e->m_next) {
        if (e->extension() != QLatin1String("NONE") && !extensions.contains(e->extension()))
            extensions.append(e->extension());
        const QString& e1 = e->extension1();
        if (!e1.isEmpty() && e1 != QLatin1String("NONE") && !extensions.contains(e1))
            extensions.append(e1);
    }
}

void CameraReaderFactory::initialize()
{
    if (s_initialized)
        return;
    // Set before the registration, so a call to initialize() made while the families register
    // returns at once instead of registering them twice.
    s_initialized = true;
    BuiltinReaderFamilies::registerAll();
}

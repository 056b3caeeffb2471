// Reader families and the registry: descriptors, groups, the two-pass choice of a reader for a
// file, duplicates and the dialog lists, on test families.

#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "cameras/CameraTableRow.h"
#include "Metadata/ExifList.h"
#include "Utilities/FileUtilities.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// A plug-in whose EXIF step writes a make and model (the trial reader of the second pass).
class ExifPlugin : public CameraReaderPlugin
{
public:
    const CameraTableRow* cameras() const override { return nullptr; }
    int readExif(ICameraImageExifList* list) override
    {
        list->setString(int(ExifId::kMake), 0, QStringLiteral("Trial Maker"));
        // This fits the stored "Model X" only once the spaces are collapsed and both names read
        // MODEL X.
        list->setString(int(ExifId::kModel), 0, QStringLiteral("  Model   X "));
        return 1;
    }
};

// A model whose plug-in is ExifPlugin, so a trial reader can report a make and model for files
// that hold no EXIF at all.
class TestDescriptor : public CameraDescriptor
{
public:
    CameraReaderPlugin* createPlugin(ICameraReaderEngine*, QString const&, QString const&) override
    {
        return new ExifPlugin;
    }
    // Copies must stay TestDescriptors: a plain CameraDescriptor would lose the createPlugin
    // above, and the base one returns null.
    CameraDescriptor* clone() const override { return new TestDescriptor(*this); }
};

// The family takes over the pointer when add accepts it; after a refused add the caller still has
// to delete it.
TestDescriptor* model(const QString& name)
{
    auto* d = new TestDescriptor;
    d->setModelName(name);
    return d;
}

// The registry is static state shared by the tests. Releasing it after each one keeps families
// from leaking into the next, where a repeated name such as EasyFam would return the old family
// and EmptyRegistry would not be empty.
class Registry : public ::testing::Test
{
protected:
    // The EXIF table is built once, before a plug-in's readExif writes tags by their ids.
    static void SetUpTestSuite() { ExifList::buildFactoryDefaults(); }
    void TearDown() override { CameraReaderFactory::release(); }

    // Registers a family and returns its factory. The name must be new within the test, since for
    // a known name the registry returns the existing family and does not take the group. "NONE" as
    // ext1 stands for no second extension.
    CameraReaderFactory* family(const QString& qual, const QString& ext, const QString& ext1, bool easy,
                                const QString& maker = QStringLiteral("Maker"))
    {
        auto* g = new CameraGroupDescriptor(qual, maker, ext, ext1, qual + QStringLiteral(" files (*") + ext + ")");
        g->setEasyGetModel(easy);
        return CameraReaderFactory::getOrAddCameraReaderFactory(g);
    }
    // The content is not an image of any kind, so no EXIF can be read from it and the choice rests
    // on the extension, the family's flags and the trial reader.
    QString file(const QString& name)
    {
        const QString p = m_dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("not a tiff file at all");
        return p;
    }
    QTemporaryDir m_dir;
};

// Collects the messages written while it lives.
class LogLines
{
public:
    // Qt's message handler is a plain function without an object, so the lines have to be static.
    // Clearing them here keeps messages of an earlier LogLines out of the counts, and the
    // destructor puts the previous handler back.
    LogLines() : m_previous(qInstallMessageHandler(&LogLines::handler)) { s_lines.clear(); }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    static QStringList s_lines;

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); }
    QtMessageHandler m_previous;
};
QStringList LogLines::s_lines;

} // namespace

TEST(CameraDescriptors, GroupsAndModels)
{
    // The space after the maker and the one before .nrw must both be gone in the checks below.
    CameraGroupDescriptor g(QStringLiteral("Pef"), QStringLiteral("PENTAX Corporation "), QStringLiteral(".nef"),
                            QStringLiteral(" .nrw"), QString());
    EXPECT_EQ(g.maker(), QStringLiteral("PENTAX Corporation"));
    EXPECT_EQ(g.makerUpper(), QStringLiteral("PENTAX CORPORATION"));
    // A maker is accepted whether it is shorter or longer than the group's own name, and in either
    // case of letters.
    EXPECT_TRUE(g.acceptedMaker(QStringLiteral("pentax")));
    EXPECT_TRUE(g.acceptedMaker(QStringLiteral("PENTAX Corporation Imaging")));
    EXPECT_FALSE(g.acceptedMaker(QStringLiteral("Ricoh")));
    g.registerAlternativeMaker(QStringLiteral("Ricoh"));
    // Registering the same alternative twice keeps one entry.
    g.registerAlternativeMaker(QStringLiteral("Ricoh"));
    EXPECT_EQ(g.alternativeMakers().size(), 1);
    EXPECT_TRUE(g.acceptedMaker(QStringLiteral("RICOH IMAGING")));
    EXPECT_TRUE(g.handlesFile(QStringLiteral("/a/b.nef")));
    EXPECT_TRUE(g.handlesFile(QStringLiteral("/a/b.NRW ")));
    EXPECT_FALSE(g.handlesFile(QStringLiteral("/a/b.nef.xmp")));
    EXPECT_TRUE(g.handlesExtension(QStringLiteral(".nrw")));
    // The dot belongs to the extension, so the bare letters do not match.
    EXPECT_FALSE(g.handlesExtension(QStringLiteral("NRW")));
    EXPECT_EQ(g.fileType(), QStringLiteral("RAW"));

    CameraDescriptor d;
    d.setModelName(QStringLiteral("  EOS  5D "));
    // The name is kept as typed for display; only the upper-case form is trimmed and has its inner
    // spaces collapsed.
    EXPECT_EQ(d.modelName(), QStringLiteral("  EOS  5D "));
    EXPECT_EQ(d.modelNameUpper(), QStringLiteral("EOS 5D"));
    EXPECT_EQ(d.createPlugin(nullptr, QString(), QString()), nullptr);
}

TEST_F(Registry, ChoiceByExtensionModelAndTrialReader)
{
    CameraReaderFactory* easy = family(QStringLiteral("EasyFam"), QStringLiteral(".EZY"), QStringLiteral("NONE"), true);
    easy->add(model(QStringLiteral("Model X")));
    CameraReaderFactory* hard = family(QStringLiteral("HardFam"), QStringLiteral(".HRD"), QStringLiteral(".HR2"), false);
    hard->add(model(QStringLiteral("Model X")));
    // The trial reader reports Model X here too, but this family knows only Other.
    CameraReaderFactory* none = family(QStringLiteral("NoModel"), QStringLiteral(".NOM"), QStringLiteral("NONE"), false);
    none->add(model(QStringLiteral("Other")));

    // No readable EXIF: the easy family has no model to match; the hard family's trial reader
    // reads "MODEL X" in the second pass.
    EXPECT_EQ(CameraReaderFactory::createCameraReader(QString(), BString(file(QStringLiteral("a.ezy")))), nullptr);
    // The file is matched through the second extension, and in lower case although the family was
    // registered with .HR2.
    std::unique_ptr<CameraReader> r(
        CameraReaderFactory::createCameraReader(QString(), BString(file(QStringLiteral("a.hr2")))));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->qualName(), QStringLiteral("HardFam"));
    // The reader carries the family's stored name, not the padded text its plug-in wrote.
    EXPECT_EQ(r->descriptor().modelName(), QStringLiteral("Model X"));
    // A model missing from the family's table gives no reader.
    EXPECT_EQ(CameraReaderFactory::createCameraReader(QString(), BString(file(QStringLiteral("a.nom")))), nullptr);
    // Judged by the last extension.
    EXPECT_EQ(CameraReaderFactory::createCameraReader(QString(), BString(file(QStringLiteral("a.hrd.xmp")))), nullptr);
    EXPECT_EQ(CameraReaderFactory::createCameraReader(QString(), BString(QStringLiteral("/no/extension"))), nullptr);
}

// A path without a dot has no extension to choose a family by: no reader, and the log says so
// with the path; a path with one is not said to lack it.
TEST_F(Registry, APathWithoutAnExtensionIsNamedInTheLog)
{
    family(QStringLiteral("EasyFam"), QStringLiteral(".EZY"), QStringLiteral("NONE"), true)->add(model(QStringLiteral("M")));
    const QString kNone = QStringLiteral("CameraReaderFactory: filename has no extension");
    for (const QString& path : {QStringLiteral("/no/extension"), QStringLiteral("plain")}) {
        SCOPED_TRACE(path.toStdString());
        // A fresh collector for each path, so the count of 1 below concerns this path alone.
        LogLines log;
        EXPECT_EQ(CameraReaderFactory::createCameraReaderForFile(BString(path)), nullptr);
        EXPECT_EQ(LogLines::s_lines.count(kNone + QLatin1Char(' ') + path), 1) << LogLines::s_lines.join('\n').toStdString();
    }
    LogLines log;
    // This is null as well, because an easy family gets no model from a file without EXIF. Only
    // the log tells the two cases apart.
    EXPECT_EQ(CameraReaderFactory::createCameraReaderForFile(BString(file(QStringLiteral("x.ezy")))), nullptr);
    for (const QString& line : LogLines::s_lines)
        EXPECT_FALSE(line.startsWith(kNone)) << line.toStdString();
}

TEST_F(Registry, SingleDescriptorFamiliesAndQualifiedNames)
{
    CameraReaderFactory* generic = family(QStringLiteral("GenericJpeg"), QStringLiteral(".JPG"), QStringLiteral(".JPEG"), true, QString());
    // With this flag the family's one descriptor serves any of its files: p.jpg yields no model
    // name, and still gets a reader.
    generic->setSingleDescriptor(true);
    generic->add(model(QStringLiteral("any")));
    std::unique_ptr<CameraReader> r(
        CameraReaderFactory::createCameraReader(QString(), BString(file(QStringLiteral("p.jpg")))));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->qualName(), QStringLiteral("GenericJpeg"));
    // The qualified name alone decides here; .bin belongs to no family.
    std::unique_ptr<CameraReader> byName(
        CameraReaderFactory::createCameraReaderFromQualName(QStringLiteral("GenericJpeg"), file(QStringLiteral("x.bin"))));
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(CameraReaderFactory::createCameraReaderFromQualName(QString(), QStringLiteral("x")), nullptr);
    // A stored name of a family without the flag falls through to the choice by file.
    EXPECT_EQ(CameraReaderFactory::createCameraReader(QStringLiteral("NoSuch"), BString(file(QStringLiteral("q.txt")))), nullptr);
    EXPECT_TRUE(CameraReaderFactory::supportedExtension(BString(QStringLiteral("/x/y.jpeg"))));
    EXPECT_FALSE(CameraReaderFactory::supportedExtension(BString(QStringLiteral("/x/y"))));
    // The answer follows the registered families: .JPG is known through GenericJpeg, while no
    // family in this test brings .CR2.
    EXPECT_TRUE(FileUtilitiesServices::supportedUpperCaseExtension(QStringLiteral(".JPG")));
    EXPECT_FALSE(FileUtilitiesServices::supportedUpperCaseExtension(QStringLiteral(".CR2")));
}

TEST_F(Registry, DuplicatesAndExistingFamilies)
{
    CameraReaderFactory* f = family(QStringLiteral("Fam"), QStringLiteral(".AAA"), QStringLiteral("NONE"), true);
    EXPECT_TRUE(f->add(model(QStringLiteral("Model One"))));
    // Both names come down to MODEL ONE, which is what counts as a duplicate.
    TestDescriptor* dup = model(QStringLiteral(" model  ONE "));
    EXPECT_FALSE(f->add(dup));
    delete dup;
    EXPECT_THROW(f->add(nullptr), std::invalid_argument);
    // Only the qualified name identifies a family, so a group with every other field empty still
    // finds the first one. The registry did not take this group, hence the delete.
    auto* again = new CameraGroupDescriptor(QStringLiteral("Fam"), QString(), QString(), QString(), QString());
    EXPECT_EQ(CameraReaderFactory::getOrAddCameraReaderFactory(again), f);
    delete again;
    // This descriptor is the caller's to delete, whereas getDescriptor below returns the family's
    // own pointer, which must not be deleted.
    std::unique_ptr<CameraDescriptor> any(f->getAnyCameraDescriptor());
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->modelName(), QStringLiteral("Model One"));
    EXPECT_EQ(f->getDescriptor(QStringLiteral("MODEL ONE")), f->descriptors().first());
    EXPECT_EQ(f->getDescriptor(QString()), nullptr);
}

TEST_F(Registry, DialogLists)
{
    // A and B share .TIF, which the lists must show once.
    family(QStringLiteral("A"), QStringLiteral(".TIF"), QStringLiteral("NONE"), true);
    family(QStringLiteral("B"), QStringLiteral(".CR2"), QStringLiteral(".TIF"), true);
    family(QStringLiteral("C"), QStringLiteral(".JPG"), QStringLiteral(".JPEG"), true, QString());
    // An extension appears in upper and then lower case, followed by a space, the last one
    // included. The order is not that of registration: C came last, yet its extensions lead.
    EXPECT_EQ(CameraReaderFactory::buildAllSupportedFilesString(),
              QStringLiteral("*.JPG *.jpg *.JPEG *.jpeg *.CR2 *.cr2 *.TIF *.tif "));
    QStringList ext;
    CameraReaderFactory::buildExtensionList(ext);
    EXPECT_EQ(ext, (QStringList{".JPG", ".JPEG", ".CR2", ".TIF"}));
    QStringList filters;
    CameraReaderFactory::buildFileFilterList(filters);
    // Three families give four filters, so one entry is not a family's own.
    ASSERT_EQ(filters.size(), 4);
    EXPECT_EQ(filters[0], QStringLiteral("B files (*.CR2)"));
    EXPECT_EQ(filters[2], QStringLiteral("C files (*.JPG)")); // the maker-less family comes last
    BString types, all;
    CameraReaderFactory::buildFileTypeList(types, all);
    EXPECT_TRUE(QString(types).endsWith(QString(all)));
    EXPECT_TRUE(QString(all).startsWith(QStringLiteral("All supported files ( ")));
}

// Without families, neither a stored name nor an extension finds anything, and both calls must
// return quietly instead of throwing.
TEST_F(Registry, EmptyRegistry)
{
    EXPECT_EQ(CameraReaderFactory::createCameraReader(QStringLiteral("X"), BString(QStringLiteral("/a.b"))), nullptr);
    EXPECT_FALSE(CameraReaderFactory::supportedExtension(BString(QStringLiteral("/a.b"))));
}

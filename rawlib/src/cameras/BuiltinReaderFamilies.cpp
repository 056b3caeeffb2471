#include "cameras/BuiltinReaderFamilies.h"

#include "cameras/ARWReader.h"
#include "cameras/CR2CamerasDescriptor.h"
#include "cameras/CR2Reader.h"
#include "cameras/CRWReader.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "cameras/CameraRawRoute.h"
#include "cameras/CameraTableRow.h"
#include "cameras/CheckedTiff.h"
#include "cameras/DngReader.h"
#include "cameras/FujiReader.h"
#include "cameras/JpegReader.h"
#include "cameras/KodakReader.h"
#include "cameras/MinoltaReader.h"
#include "cameras/NefReader.h"
#include "cameras/OrfReader.h"
#include "cameras/PanasonicReader.h"
#include "cameras/PefCameraGroupDescriptor.h"
#include "cameras/PefReader.h"
#include "cameras/RW2Reader.h"
#include "cameras/SamsungReader.h"
#include "cameras/SonyReader.h"
#include "cameras/TiffReader.h"

#include <QFileInfo>

#include <initializer_list>
#include <memory>
#include <type_traits>

namespace {

// A descriptor whose plug-in is the reader class R, built with the engine alone.
template <class R>
class ConcreteReaderDescriptor : public CameraDescriptor
{
public:
    CameraReaderPlugin* createPlugin(ICameraReaderEngine* engine, QString const&, QString const&) override
    {
        return new R(engine);
    }
    CameraDescriptor* clone() const override { return new ConcreteReaderDescriptor(*this); }
};

// A TIFF whose first directory, read whole, carries the DNG version tag.
bool hasDngVersion(QString const& path)
{
    CheckedTiff tiff(path);
    QList<CheckedTiff::Entry> ifd0;
    return tiff.open() && tiff.directory(tiff.firstIfd(), tiff.size(), ifd0) &&
           CheckedTiff::find(ifd0, 50706) != nullptr;
}

// One registry entry type per built-in reader class.
template <class R>
class CameraReaderFactoryInstance : public CameraReaderGroupFactory
{
public:
    // Takes the group; the entry joins the head of the registry's list.
    static CameraReaderFactoryInstance* registerEntry(std::unique_ptr<CameraGroupDescriptor> group, bool single)
    {
        auto* entry = new CameraReaderFactoryInstance(group.get());
        group.release();
        entry->setSingleDescriptor(single);
        push(entry);
        return entry;
    }

    // A DNG describes itself: a camera the table does not list is read from the file's own
    // tags through the table's generic row (the one without a model), so the reader can
    // develop it or say why it cannot. Listed models keep their rows.
    CameraReader* factoryForFile(QString const& path, QString const& make, QString const& model) override
    {
        if (CameraReader* reader = CameraReaderGroupFactory::factoryForFile(path, make, model))
            return reader;
        if (std::is_base_of<CameraRawReader, R>::value)
            return genericCameraRaw(path, model);
        if (!std::is_same<R, DngReader>::value || !m_group->handlesFile(path) || !hasDngVersion(path))
            return nullptr;
        for (CameraDescriptor* d : descriptors())
            if (d->modelName().isEmpty())
                return factoryForDescriptor(*d, path, model);
        return nullptr;
    }

private:
    explicit CameraReaderFactoryInstance(CameraGroupDescriptor* group) : CameraReaderGroupFactory(group) {}

    // A camera maker's file of a model the table does not list, that LibRaw reads as a camera
    // of this family's makers, is read through the family's generic row: its figures are the
    // file's own.
    CameraReader* genericCameraRaw(QString const& path, QString const& model)
    {
        if (!m_group->handlesFile(path))
            return nullptr;
        const QStringList makers = CameraRawRoute::makersForSuffix(QFileInfo(path).suffix());
        CameraRawInfo info;
        if (makers.isEmpty() || !CameraRawRoute::identify(path, info) || !CameraRawRoute::makerMatches(info.maker, makers))
            return nullptr;
        ConcreteReaderDescriptor<R> generic;
        generic.setType(QStringLiteral("kGenericRaw"));
        generic.setBaseISO(100);
        generic.setWhiteR(0.25f);
        generic.setWhiteG(0.25f);
        generic.setWhiteB(0.25f);
        generic.setHasBinary(true);
        return factoryForDescriptor(generic, path, model);
    }
};

struct Family
{
    const char* qualName;
    const char* maker;
    const char* extension;
    const char* extension1;
    const char* fileFilter;
    std::initializer_list<const char*> alternativeMakers;
    bool easyGetModel;
};

template <class R, class Group = CameraGroupDescriptor>
void registerFamily(const Family& f, const CameraTableRow* table)
{
    std::unique_ptr<CameraGroupDescriptor> group(
        new Group(QString::fromLatin1(f.qualName), QString::fromLatin1(f.maker), QString::fromLatin1(f.extension),
                  QString::fromLatin1(f.extension1), QString::fromLatin1(f.fileFilter)));
    CameraReaderFactory* entry = CameraReaderFactoryInstance<R>::registerEntry(std::move(group), table == nullptr);
    for (const char* maker : f.alternativeMakers)
        entry->group()->registerAlternativeMaker(QString::fromLatin1(maker));
    if (!f.easyGetModel)
        entry->group()->setEasyGetModel(false);

    if (!table) {
        std::unique_ptr<CameraDescriptor> d(new ConcreteReaderDescriptor<R>);
        if (entry->add(d.get()))
            d.release();
        return;
    }
    for (const CameraTableRow* row = table; row->type; ++row) {
        std::unique_ptr<CameraDescriptor> d(new ConcreteReaderDescriptor<R>);
        d->setType(QString::fromLatin1(row->type));
        d->setBaseISO(row->baseISO);
        d->setMaxSaturation(row->maxValue);
        d->setBlack(QString::fromLatin1(row->black));
        d->setWhite(QString::fromLatin1(row->white));
        d->setWhiteR(row->red);
        d->setWhiteG(row->green);
        d->setWhiteB(row->blue);
        d->setThreshold(QString::fromLatin1(row->threshold));
        d->setGrx(row->grx);
        d->setGry(row->gry);
        d->setModelName(QString::fromLatin1(row->model).simplified());
        d->setHasBinary(true);
        if (entry->add(d.get())) // a model already present stays out (first row wins)
            d.release();
    }
}

} // namespace

void BuiltinReaderFamilies::registerAll()
{
    registerFamily<JpegReader>({"GenericJpeg", "", ".jpg", ".jpeg", "Generic JPEG Files( *.jpg *.JPG *.jpeg *.JPEG)",
                                {}, true},
                               nullptr);
    registerFamily<TiffReader>({"GenericTiff", "", ".tif", ".tiff", "Generic TIFF Files( *.tif *.TIF *.tiff *.TIFF)",
                                {}, true},
                               nullptr);
    registerFamily<DngReader>({"DngReader", "", ".DNG", "NONE", "DNG RAW files ( *.dng *.DNG )", {}, true},
                              DngReader::builtinCameras());
    registerFamily<SonyReader>({"SonyReader", "SONY", ".SR2", "NONE", "Sony RAW files ( *.sr2 *.SR2 )", {}, true},
                               SonyReader::builtinCameras());
    registerFamily<ARWReader>({"ARWReader", "SONY", ".ARW", "NONE", "Sony RAW files ( *.arw *.ARW )", {}, true},
                              SonyReader::builtinCameras());
    registerFamily<CR2Reader, CR2CamerasDescriptor>(
        {"CanonCR2", "Canon", ".TIF", ".CR2", "Canon RAW Files ( *.tif *.TIF *.cr2 *.CR2)", {}, true},
        CanonReader::builtinCameras());
    registerFamily<CRWReader>({"CanonCRW", "Canon", ".CRW", "NONE", "Canon RAW Files ( *.crw *.CRW )", {}, false},
                              CanonReader::builtinCameras());
    registerFamily<FujiReader>({"FujiReader", "FUJIFILM", ".RAF", "NONE", "Fuji RAW files ( *.raf *.RAF )", {}, false},
                               FujiReader::builtinCameras());
    registerFamily<KodakReader>({"KodakReader", "Kodak", ".DCR", "NONE", "Kodak RAW files ( *.dcr *.DCR )", {}, true},
                                KodakReader::builtinCameras());
    registerFamily<MinoltaReader>({"MinoltaReader", "Minolta Co., Ltd.", ".MRW", "NONE",
                                   "Minolta RAW files ( *.mrw *.MRW )", {"KONICA MINOLTA"}, false},
                                  MinoltaReader::builtinCameras());
    registerFamily<NefReader>({"NefReader", "NIKON CORPORATION", ".NEF", ".NRW",
                               "Nikon RAW files ( *.nef *.NEF *.nrw *.NRW)", {}, true},
                              NikonReader::builtinCameras());
    registerFamily<OrfReader>({"OrfReader", "OLYMPUS OPTICAL CO.,LTD", ".ORF", "NONE",
                               "Olympus RAW files ( *.orf *.ORF )",
                               {"OLYMPUS CORPORATION", "OLYMPUS IMAGING CORP."}, true},
                              OlympusReader::builtinCameras());
    registerFamily<PanasonicReader>({"PanasonicReader", "Panasonic", ".RAW", "NONE",
                                     "Panasonic RAW files ( *.raw *.RAW )", {"LEICA"}, true},
                                    PanasonicReader::builtinCameras());
    registerFamily<RW2Reader>({"RW2Reader", "Panasonic", ".RW2", ".RWL",
                               "Panasonic RAW files ( *.rw2 *.RW2 *.rwl *.RWL )", {"LEICA"}, true},
                              PanasonicReader::builtinCameras());
    registerFamily<PefReader, PefCameraGroupDescriptor>(
        {"PefReader", "PENTAX Corporation ", ".PEF", ".DNG", "Pentax/Samsung RAW files ( *.pef *.PEF )",
         {"SAMSUNG TECHWIN", "SAMSUNG TECHWIN Co.", "SAMSUNG DIGITAL IMA", "PENTAX", "RICOH IMAGING COMPANY, LTD."},
         true},
        PentaxReader::builtinCameras());
    registerFamily<SamsungReader>({"SamsungReader", "SAMSUNG", ".SRW", "NONE", "Samsung RAW files ( *.srw *.SRW )",
                                   {}, true},
                                  SamsungReader::builtinCameras());
}

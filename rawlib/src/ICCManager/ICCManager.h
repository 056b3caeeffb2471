#pragma once
// Colour profiles and transforms of the raw library: one process-wide manager that loads
// profiles by name or from bytes, resolves names to files, and builds transforms through
// chains of profiles, keeping the most recently used of each in two small shared caches.
// The library's own matrix engine (DorrinIccTransform) is tried before lcms2.

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <atomic>
#include <list>
#include <lcms2.h>

#include "Utilities/BString.h"
#include "ICCManager/LabbyConversion.h"

class BImage;

enum color_managers { CM_LCMS = 1, CM_CURRENT = 4, CM_DORRIN = 5 };

class ICCProfile
{
public:
    virtual ~ICCProfile();
    virtual QByteArray data() const = 0;
    virtual bool load(BString& name, bool) = 0;
    virtual bool createDeviceLink(ICCProfile**, int) = 0;
    virtual bool loadMem(BString& name, char* data, int size) = 0;
    virtual bool save(char*) = 0;
    virtual int getType() const = 0;
    virtual void lock() {}
    virtual void unlock() {}
    virtual bool isErimm() const { return false; }
    virtual bool isMatrixOnly() const { return false; }
    virtual bool isRgb() const { return false; }
    virtual SLabbyParam* rgbToXyzParam();
    virtual bool initGammaToLinear() { return false; }
    virtual bool init8bitGamma() { return false; }

    BString m_name;
    // MD5 of the bytes a profile was read from when they came with it (embedded profiles);
    // empty for profiles read from their file. Part of the cache key with the name.
    QByteArray m_digest;

protected:
    QRecursiveMutex m_paramLock;
    std::atomic<SLabbyParam*> m_param{nullptr}; // created once under m_paramLock, then only read
};

class LCMSICCProfile : public ICCProfile
{
public:
    ~LCMSICCProfile() override;
    QByteArray data() const override;
    bool load(BString& name, bool) override;
    bool createDeviceLink(ICCProfile**, int) override { return false; }
    bool loadMem(BString& name, char* data, int size) override;
    bool save(char*) override { return false; }
    int getType() const override { return CM_LCMS; }
    void lock() override { m_lock.lock(); }
    void unlock() override { m_lock.unlock(); }
    bool isErimm() const override;
    bool isMatrixOnly() const override;
    bool isRgb() const override;
    SLabbyParam* rgbToXyzParam() override;
    bool initGammaToLinear() override;
    bool init8bitGamma() override;

    cmsHPROFILE handle() const { return m_profile; }

private:
    cmsHPROFILE m_profile = nullptr;
    QRecursiveMutex m_lock;
};

class ICCTransform
{
public:
    virtual ~ICCTransform();
    virtual bool ApplyFast(BImage* image, volatile bool& cancel, int, int, bool labInput, int stripe);
    virtual bool Apply(BImage* image, volatile bool& cancel, int, int, bool, int stripe) = 0;
    virtual bool ApplyToQImage(BImage* source, QImage* target, volatile bool& cancel, int, int, bool, int stripe) = 0;
    virtual bool ApplyToQImage(QImage* image, volatile bool& cancel, int, int, bool, int stripe) = 0;
    virtual bool Apply8(BImage*, uint8_t*, int, volatile bool& cancel, int, int, bool, int) = 0;
    virtual bool ApplyToRGB(uint16_t*) { return false; }
    virtual int getType() const = 0;
    virtual bool sharedTransforms() const = 0;
    virtual void releaseTransform() = 0;
    virtual void* aToBLut() { return nullptr; }

    QSharedPointer<ICCProfile> m_profiles[7];
    int m_profileCount = 0;
    int m_flags = 0;
    QMutex m_inUse;
    QMutex m_labParamLock;
    bool m_fastLab = true;
    std::atomic<SLabbyParam*> m_labParam{nullptr};
};

class LCMSICCTransform : public ICCTransform
{
public:
    ~LCMSICCTransform() override;
    bool Apply(BImage* image, volatile bool& cancel, int, int, bool, int stripe) override;
    bool ApplyToQImage(BImage* source, QImage* target, volatile bool& cancel, int, int, bool, int stripe) override;
    bool ApplyToQImage(QImage* image, volatile bool& cancel, int, int, bool, int stripe) override;
    bool Apply8(BImage*, uint8_t*, int, volatile bool&, int, int, bool, int) override { return false; }
    int getType() const override { return CM_LCMS; }
    bool sharedTransforms() const override { return false; }
    void releaseTransform() override { m_inUse.unlock(); }

    cmsHTRANSFORM m_transform = nullptr;
    cmsPipeline* m_erimmPipeline = nullptr;
};

class ICCManager
{
public:
    ICCManager();
    virtual ~ICCManager();

    // Transform flag: lcms2 alone, unoptimised (float pipeline). The matrix engine and lcms2's
    // precalculated tables round the linear side to 16 bits, up to 13 levels near black in a
    // gamma space; steps that must match the exact conversion ask for this.
    static constexpr int kExactTransform = 0x200;

    static ICCManager* instance();
    void init() {}
    void cleanUp();

    QSharedPointer<ICCProfile> getProfile(BString& name, QByteArray* data, color_managers engine);
    static void getProfileFullPathName(BString& name, BString& path);
    QSharedPointer<ICCTransform> getTransform(int count, BString* names, bool, int flags, bool*);
    QSharedPointer<ICCTransform> getTransform(int count, QSharedPointer<ICCProfile>* profiles, bool, int flags, bool*);

    static bool validProfiles(BString* names);
    static bool isRgbProfile(QString path);
    static bool validInputProfile(QString path);
    static bool validOutputProfile(QString path);
    static bool validMonitorProfile(QString path);
    static BString workingSpace(int id);
    static BString getDefaultMonitorProfileName();
    QSharedPointer<ICCProfile> getMonitorProfile(BString& name, int screen);
    bool buildProfile(BImage*) { return true; }

    static void identifyWhitePoint(cmsCIEXYZ* white, int& temperature, int& tint);
    static void identifyTint(cmsCIExyY& white, int& temperature, int& tint);

    // Where bare profile names are looked up ("<home>/Profiles/<name>") and which monitor
    // profile the library uses: the library globals' system home and monitor profile unless
    // set here (tests and tools without globals).
    static void setSystemHomeFolder(const BString& folder);
    static BString systemHomeFolder();
    static void setMonitorProfileName(const BString& name);
    static BString monitorProfileName();

    // Introspection for diagnostics and tests.
    int cachedProfileCount();
    int cachedTransformCount();

    static constexpr cmsTagSignature kErimmTag = cmsTagSignature(0x4B303633); // 'K063'

private:
    QMutex m_profileLock;
    QMutex m_transformLock;
    std::list<QSharedPointer<ICCProfile>> m_profiles;
    std::list<QSharedPointer<ICCTransform>> m_transforms;
    int m_colorManager = CM_LCMS;
};

// Temperature of a white point: Robertson's method (-1 when out of range) and the
// exponential approximation.
double Robertson(cmsCIExyY* white);
int tempFromWhitePoint(cmsCIExyY* white);

/*
 * Finds the folder of the running program, then opens one of two engine builds there or in a given
 * folder and looks up its entry points by name. A load counts as successful only when the library
 * opens and every lookup succeeds.
 */
#include "EngineLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "LmvLibraryNames.h"

std::string executableDir()
{
    char buf[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for the zero added below.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    std::string p(buf);
    const size_t slash = p.rfind('/');
    // "/opt/x/bin/prog" gives "/opt/x/bin"; "/prog" gives an empty string.
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

namespace {

template <typename F>
bool bind(void* handle, const char* name, F& fn, std::string& error)
{
    // F comes from the member passed in, so the compiler cannot check that the name matches its
    // type.
    fn = reinterpret_cast<F>(dlsym(handle, name));
    if (!fn)
        error = std::string("the engine library has no entry point ") + name;
    return fn != nullptr;
}

}  // namespace

EngineLibrary::~EngineLibrary()
{
    // The bound pointers die with the handle, so engines and profiles must be released first, as
    // main's Session does by being declared after the library.
    if (m_handle)
        dlclose(m_handle);
}

bool EngineLibrary::load(std::string& error, const std::string& folder)
{
    __builtin_cpu_init();
    avx2 = __builtin_cpu_supports("avx2");
    path = folder + "/" + (avx2 ? LMV_ENGINE_AVX_LIB_NAME : LMV_ENGINE_LIB_NAME);
    m_handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        error = "cannot load the engine library: " + std::string(why ? why : path.c_str());
        return false;
    }
    // The chain stops at the first missing name, which the error reports; the handle stays open
    // until the destructor.
    return bind(m_handle, "LMV_CreateEngine", CreateEngine, error) &&
           bind(m_handle, "LMV_DestroyEngine", DestroyEngine, error) &&
           bind(m_handle, "LMV_SetSingleThreadedEngine", SetSingleThreadedEngine, error) &&
           bind(m_handle, "LMV_SetParam", SetParam, error) && bind(m_handle, "LMV_Calc", Calc, error) &&
           bind(m_handle, "LMV_Apply", Apply, error) && bind(m_handle, "LMV_ReleaseProfile", ReleaseProfile, error) &&
           bind(m_handle, "LMV_AbnormalTintDetected", AbnormalTintDetected, error) &&
           bind(m_handle, "LMV_IsNoiseDetected", IsNoiseDetected, error) &&
           bind(m_handle, "LMV_FAEFaceCount", FAEFaceCount, error) &&
           bind(m_handle, "LMV_EnumFAEFaceRect", EnumFAEFaceRect, error) &&
           bind(m_handle, "LMV_GetRecommendedParam", GetRecommendedParam, error);
}

#include "MissingDataFile.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <mutex>
#include <set>

namespace lmv {

bool reportMissingDataFile(const std::string& file, const std::string& without)
{
    static std::mutex lock;
    static std::set<std::string> told;
    // Named as the user would look for it: without the "bin/.." of a stage's library folder.
    const std::string clean = QFile::encodeName(QDir::cleanPath(QFile::decodeName(file.c_str()))).toStdString();
    std::lock_guard<std::mutex> guard(lock);
    if (!told.insert(clean).second)
        return false;
    std::fprintf(stderr, "'%s' is missing: %s\n", clean.c_str(), without.c_str());
    std::fflush(stderr);
    return true;
}

}  // namespace lmv

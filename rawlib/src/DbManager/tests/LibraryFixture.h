// One process-wide library for a test program of the catalogue's database: the XDG folders under
// a temporary home, the widget application and the globals, made on first use.
#pragma once

#include "DbManager/DbManager.h"
#include "Globals/Globals.h"

#include <QApplication>
#include <QTemporaryDir>

#include <string>

namespace dbtest {

struct Library
{
    explicit Library(const char* program) : name(program)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(var, (home.path() + "/" + var).toUtf8());
        argv[0] = &name[0];
        app = new QApplication(argc, argv);
        globals = new Globals;
        globals->catalogFolder = BString(home.path() + "/Pictures/Catalogs");
        manager = DbManager::instance();
    }
    QTemporaryDir home;
    std::string name;
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    QApplication* app = nullptr;
    DbManager* manager = nullptr;
};

// The program's library, named by the first call.
inline Library& library(const char* program)
{
    static Library* l = new Library(program);
    return *l;
}

} // namespace dbtest

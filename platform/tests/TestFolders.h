// Every platform test program runs with configuration, data and cache folders of its own,
// so nothing reads or writes the user's real settings, logs or save settings.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TempXdgFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_root->isValid());
        for (const char* name : {"config", "data", "cache", "system-data"})
            QDir(m_root->path()).mkpath(name);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root->filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root->filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_root->filePath("cache")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_root->filePath("system-data")));
    }
    void TearDown() override { m_root.reset(); }

    static QString root() { return s_instance->m_root->path(); }
    static TempXdgFolders* s_instance;

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

inline TempXdgFolders* TempXdgFolders::s_instance = static_cast<TempXdgFolders*>(
    ::testing::AddGlobalTestEnvironment(new TempXdgFolders));

#pragma once
// A test program's main that runs its tests inside a Qt application of the kind given
// (QApplication for widgets, QGuiApplication for painting only), on the offscreen platform.
#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#define LMV_OFFSCREEN_TEST_MAIN(ApplicationClass)                                                  \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        ApplicationClass app(argc, argv);                                                          \
        ::testing::InitGoogleTest(&argc, argv);                                                    \
        return RUN_ALL_TESTS();                                                                    \
    }

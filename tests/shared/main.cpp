// Entry of the Qt-side tests: one application object for the whole run (offscreen platform).
#include <gtest/gtest.h>

#include "platform/qt/Application.h"

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    lumi::TLumiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

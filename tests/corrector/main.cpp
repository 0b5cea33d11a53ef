// Entry of the tests of Lumidoc's units: a private settings store and runtime folder, then one application
// object for the whole run (offscreen platform).

#include <gtest/gtest.h>

#include "platform/qt/Application.h"
#include "tests/PrivateFolders.h"

int main(int argc, char** argv) {
    const lumi::test::TPrivateFolders folders;
    lumi::TLumiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

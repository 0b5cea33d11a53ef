#pragma once
// A private settings store and runtime folder for one test or benchmark run: two fresh temporary
// folders named by XDG_CONFIG_HOME and XDG_RUNTIME_DIR, and the offscreen Qt platform unless one is
// already chosen. The folders are removed when the object goes.

#include <stdlib.h>

#include "tests/TempDir.h"

namespace lumi::test {

class TPrivateFolders {
public:
    TPrivateFolders() {
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }

private:
    TTempDir config_;
    TTempDir runtime_;
};

}  // namespace lumi::test

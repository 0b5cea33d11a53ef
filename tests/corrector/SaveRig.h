#pragma once
// cmdSave and navigation over the list model and two panes, without a window: the save rules' folders
// restored and message boxes recorded.

#include "CorrectorTestSupport.h"
#include "corrector/Saving.h"

namespace lumi::test {

// A navigation host that lets everything pass.
struct TQuietHost : INavigationHost {
    void DropSelectionAndUndo() override {}
    void ShowPaneStatus(int, const std::string&) override {}
};

struct TSaveRig {
    TFoldersScope folders{"", ""};
    TFileList list;
    TGraphicPane left, right;
    TQuietHost host;
    TNavigator nav{list, left, right, host};
    TSaveCommand save{nav, list, left, right};
    TMsgBoxRecorder boxes;
};

}  // namespace lumi::test

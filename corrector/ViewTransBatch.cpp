// Lumidoc and Lumirun working together.
//
//   cmdStartBatch (I; toolbar "자동 보정(I)", menu item "자동 보정(I)")  the file list (the checked
//                  entries, else all) with SaveFolder, SourceFolder and the list mode goes into the list
//                  file; every setting and the left pane's fixed areas are stored; Lumirun is started
//                  from Lumidoc's own folder with "1,", "2,", "3". Nothing happens while Lumirun runs.
//                  The operator's list is not touched.
//   the save-folder notice  Lumidoc serves the window class "TFViewTrans"; a notice "source|save" whose
//                  source equals SourceFolder exactly and whose save folder exists becomes SaveFolder,
//                  and the current entry is shown again with its output in that folder. Any other
//                  notice is ignored without a word, so a notice never switches to overwriting the
//                  originals.

#include "corrector/BatchLaunch.h"
#include "corrector/F_ViewTrans.h"
#include "shared/BatchList.h"
#include "shared/SaveFolderNotice.h"

namespace lumi {

void TFViewTrans::StartNoticeChannel() {
    batchLauncher_ = std::make_unique<TBatchLauncher>(LumirunProgramPath(), BatchListFile());
    noticeChannel_ = std::make_unique<TWindowClassServer>(kViewTransClass);
    noticeChannel_->OnMessage = [this](const std::string& text) { ReceiveSaveFolderNotice(text); };
    noticeChannel_->Listen();
}

void TFViewTrans::cmdStartBatch() {
    batchLauncher_->Launch(BatchEntries(List), SaveFolder, SourceFolder, List.Mode(), [this] {
        SaveEnvSettings(CurrentSettings());
        SaveFixedAreas(ImageScrollBox1->FixedAreas());
    });
}

void TFViewTrans::ReceiveSaveFolderNotice(const std::string& text) {
    try {
        const auto folder = AcceptSaveFolderNotice(text, SourceFolder);
        if (!folder || !DirectoryExists(*folder)) return;
        SaveFolder = *folder;
        // A full load: the output pane then holds the output of the new folder also for a multi-page
        // entry, whose plain re-show keeps the pages it has.
        GoToFile(+10);
    } catch (...) {
        // A notice never disturbs the window.
    }
}

}  // namespace lumi

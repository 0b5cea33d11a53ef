// The openers of the page tools. With an empty file list each shows "작업할 파일을 선택하세요." and opens
// nothing; otherwise the tool gets the whole list (all entries in list order) and the folders.
//
//   cmdMergeFiles U, cmdSplitFiles Ctrl+U, cmdConvertFiles (menu)   the merge, split and convert tool
//   cmdJoinTwo Ctrl+I                                               the join-two-pages tool
//   cmdPageNumbers (menu, toolbar)                                  the page-number tool (TIFF
//                                                                   compression and JPEG quality settings;
//                                                                   the right pane's page, else the left's)

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "corrector/F_ViewTrans.h"
#include "corrector/tools/F_InsPageNum.h"
#include "corrector/tools/F_MultiOne.h"
#include "corrector/tools/F_TwoInOne.h"

namespace lumi {

namespace {

using C = TCommandId;

std::vector<std::string> Entries(const TFileList& list) {
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) files.push_back(list.Path(i));
    return files;
}

}  // namespace

void TFViewTrans::BuildToolCommands() {
    auto multiOne = [this](void (*show)(const TMultiOneInput&, QWidget*)) {
        return [this, show] {
            if (WarnNoFile(List.IsEmpty())) return;
            show(TMultiOneInput{Entries(List), SourceFolder, SaveFolder}, DialogOwner());
        };
    };
    AddCommand(C::cmdMergeFiles, "하나의 파일(TIF,PDF)로 만들기(U)", "", false, multiOne(&TFMultiOne::ShowMerge));
    AddCommand(C::cmdSplitFiles, "여러개의 파일(TIF,PDF)로 분리하기(Ctrl + U)", "", false, multiOne(&TFMultiOne::ShowSplit));
    AddCommand(C::cmdConvertFiles, "멀티TIF <-> PDF 변환하기", "", false, multiOne(&TFMultiOne::ShowConvert));
    AddCommand(C::cmdJoinTwo, "두 이미지를 좌우로 붙여 하나로 만들기(Ctrl + I)", "", false, [this] {
        if (WarnNoFile(List.IsEmpty())) return;
        ShowJoinTool(Entries(List), DialogOwner());
    });
    AddCommand(C::cmdPageNumbers, "페이지 번호 넣기", "", false, [this] {
        if (WarnNoFile(List.IsEmpty())) return;
        TInsPageNumInput input;
        input.Files = Entries(List);
        input.CurrentEntry = List.Current();
        input.ListMode = static_cast<int>(List.Mode());
        input.SourceFolder = SourceFolder;
        input.SaveFolder = SaveFolder;
        input.Save = SaveSettingsOf(CurrentSettings(), TCompressionRule::crExact);
        // The corrected page when the right pane shows one, else the original.
        const TDibGraphic& corrected = ImageScrollBox2->Graphic();
        const TDibGraphic& original = ImageScrollBox1->Graphic();
        input.Page = !corrected.IsEmpty() ? &corrected : original.IsEmpty() ? nullptr : &original;
        TFInsPageNum::Execute(input, DialogOwner());
    });
}

}  // namespace lumi

// The main window's command table and the menus and toolbars built from it.
//
// Each command is declared once here: its menu caption, its toolbar hint, its icon and what it runs.
// Menus and toolbars place the command's one QAction; keys reach the same commands through the key map
// (KeyMap.h), never through action shortcuts, so no command can run twice for one key.
//
//   file list   cmdAddFiles (O), cmdAddFolder (Ctrl+O), cmdChooseSaveFolder (P), cmdCheckAll (J),
//               cmdCheckSameFolder (Ctrl+J), cmdUncheckAll (Shift+Esc), cmdRemoveCurrent,
//               cmdRemoveChecked (Shift+K), cmdRemoveOdd, cmdRemoveEven, cmdRemoveAll (K),
//               cmdRemoveMenu (Ctrl+K), cmdFirstFile (Home), cmdLastFile (End), cmdPrevFile (Up),
//               cmdNextFile (Down)
//   saving      cmdSave (Space), the seven compression items, cmdDblClickSave
//   options     cmdOptions (H)
//   view        the four zoom items, cmdZoomCycle (Q), the six view options
//   help, close cmdHelp, cmdAbout, cmdCloseEditor (Ctrl+F4)

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <exception>
#include <optional>

#include "corrector/F_ViewTrans.h"

namespace lumi {

namespace {

using enum TCommandId;

struct TCommandDef {
    TCommandId Id;
    const char* Caption;  // menu caption
    const char* Hint;     // toolbar hint; the caption when empty
    std::optional<QStyle::StandardPixmap> Icon;
    bool Checkable;
    void (*Run)(TFViewTrans& window);
};

}  // namespace

constexpr std::nullopt_t kNoIcon = std::nullopt;

void TFViewTrans::BuildCommands() {
    // Built inside a member so that its entries reach the window's private commands.
    static const auto table = [] {
        std::vector<TCommandDef> t = {
            {cmdAddFiles, "파일 열기(O)", "선택한 파일 열기(O)", QStyle::SP_DialogOpenButton, false,
             [](TFViewTrans& w) { w.cmdAddFiles(); }},
            {cmdAddFolder, "폴더 열기(Ctrl + O)", "폴더의 모든파일 열기(Ctrl + O) ", QStyle::SP_DirOpenIcon, false,
             [](TFViewTrans& w) { w.cmdAddFolder(); }},
            {cmdChooseSaveFolder, "저장 경로 지정(P)", "저장할 폴더 선택(ctrl + S)", QStyle::SP_DirLinkIcon, false,
             [](TFViewTrans& w) { w.cmdChooseSaveFolder(); }},
            {cmdCheckAll, "목록에서 전체파일 선택(J)", "", kNoIcon, false, [](TFViewTrans& w) { w.CheckEntries(1); }},
            {cmdCheckSameFolder, "목록에서 같은 폴더  파일 선택(Ctrl + J)", "", kNoIcon, false,
             [](TFViewTrans& w) { w.CheckEntries(9); }},
            {cmdUncheckAll, "목록에서 파일 선택 해제(Shift + Esc)", "", kNoIcon, false,
             [](TFViewTrans& w) { w.CheckEntries(0); }},
            {cmdRemoveCurrent, "목록에서 파일 제거(K)", "현재 파일 제거(K)", QStyle::SP_TrashIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveCurrent); }},
            {cmdRemoveChecked, "목록에서 선택 파일 제거(Shift + K)", "", kNoIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveChecked); }},
            {cmdRemoveOdd, "목록에서 홀수 순서 파일 제거", "", kNoIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveOddPositions); }},
            {cmdRemoveEven, "목록에서 짝수 순서 파일 제거", "", kNoIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveEvenPositions); }},
            {cmdRemoveAll, "목록에서 전체 파일 제거(Ctrl + K)", "", kNoIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveAll); }},
            {cmdRemoveMenu, "전체 파일 제거", "전체 파일 제거(Ctrl+K)", QStyle::SP_DialogDiscardButton, false,
             [](TFViewTrans& w) { w.cmdRemoveMenu(); }},
            {cmdFirstFile, "처음 이미지", "", kNoIcon, false, [](TFViewTrans& w) { w.GoToFile(-9); }},
            {cmdLastFile, "마지막 이미지", "", kNoIcon, false, [](TFViewTrans& w) { w.GoToFile(+9); }},
            {cmdPrevFile, "이전 이미지(↑)", "이전 파일(↑키)", QStyle::SP_ArrowUp, false,
             [](TFViewTrans& w) { w.GoToFile(-1); }},
            {cmdNextFile, "다음 이미지(↓)", "다음 파일(↓키)", QStyle::SP_ArrowDown, false,
             [](TFViewTrans& w) { w.GoToFile(+1); }},
            {cmdSave, "저장", "저장(스페이스바) - ", QStyle::SP_DialogSaveButton, false,
             [](TFViewTrans& w) { w.cmdSave(); }},
            {cmdSaveSameCompression, "원본과 같은 압축", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(10); }},
            {cmdSaveGroup3, "CCITT3", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(20); }},
            {cmdSaveGroup4, "CCITT4", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(30); }},
            {cmdSaveDeflate, "Deflate", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(40); }},
            {cmdSaveJpeg, "JPEG", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(50); }},
            {cmdSavePackBits, "PackBits", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(60); }},
            {cmdSaveLzw, "LZW", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(70); }},
            {cmdDblClickSave, "더블클릭시 저장", "", kNoIcon, true,
             [](TFViewTrans& w) { w.dblClickNoSave_ = w.Action(cmdDblClickSave)->isChecked() ? 0 : 1; }},
            {cmdOptions, "환경 설정(H)", "환경설정(H)", QStyle::SP_FileDialogDetailedView, false,
             [](TFViewTrans& w) { w.cmdOptions(); }},
            {cmdZoomFitPage, "페이지 적합", "", kNoIcon, true, [](TFViewTrans& w) { w.ApplyZoom(10); }},
            {cmdZoomFitWidth, "가로(넓이)", "", kNoIcon, true, [](TFViewTrans& w) { w.ApplyZoom(20); }},
            {cmdZoomFitHeight, "세로(높이)", "", kNoIcon, true, [](TFViewTrans& w) { w.ApplyZoom(30); }},
            {cmdZoomOriginal, "원래 크기(100%)", "", kNoIcon, true, [](TFViewTrans& w) { w.ApplyZoom(40); }},
            {cmdZoomCycle, "확대/축소(Q)", "확대/축소(Q) - ", kNoIcon, false, [](TFViewTrans& w) { w.cmdZoomCycle(); }},
            {cmdInvert, "반전된 이미지로 보기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetInvert(w.Action(cmdInvert)->isChecked()); }},
            {cmdAntiAliased, "부드럽게 보기(AntiAliased)", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetAntiAliased(w.Action(cmdAntiAliased)->isChecked()); }},
            {cmdCrossLine, "십자선 보기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetCrossLine(w.Action(cmdCrossLine)->isChecked()); }},
            {cmdShowGrid, "격자(그리드) 보기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetShowGrid(w.Action(cmdShowGrid)->isChecked()); }},
            {cmdShowOutline, "테두리선 보기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetShowOutline(w.Action(cmdShowOutline)->isChecked()); }},
            {cmdShowFixed, "고정영역 보이기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetShowFixed(w.Action(cmdShowFixed)->isChecked()); }},
            {cmdHelp, "도움말", "도움말", QStyle::SP_DialogHelpButton, false, [](TFViewTrans& w) { w.ShowHelp(); }},
            {cmdAbout, "프로그램 정보", "프로그램 정보", QStyle::SP_MessageBoxInformation, false,
             [](TFViewTrans& w) { w.ShowAbout(); }},
            {cmdCloseEditor, "종 료(Ctrl + F4)", "종료(Ctrl + F4)", QStyle::SP_DialogCloseButton, false,
             [](TFViewTrans& w) { w.close(); }},
        };
        return t;
    }();

    for (const TCommandDef& def : table) {
        auto* action = new QAction(QString::fromUtf8(def.Caption), this);
        action->setToolTip(QString::fromUtf8(*def.Hint ? def.Hint : def.Caption));
        if (def.Icon) action->setIcon(style()->standardIcon(*def.Icon));
        action->setCheckable(def.Checkable);
        // The key map is the one route for keys.
        action->setShortcutContext(Qt::WidgetShortcut);
        const auto run = def.Run;
        connect(action, &QAction::triggered, this, [this, run] {
            try {
                run(*this);
            } catch (const std::exception& e) {
                MsgBox(e.what(), mkError);
            }
        });
        actions_[static_cast<std::size_t>(def.Id)] = action;
    }
    compressionGroup_ = new QActionGroup(this);
    for (TCommandId id : {cmdSaveSameCompression, cmdSaveGroup3, cmdSaveGroup4, cmdSaveDeflate, cmdSaveJpeg,
                          cmdSavePackBits, cmdSaveLzw})
        compressionGroup_->addAction(Action(id));
    zoomGroup_ = new QActionGroup(this);
    zoomGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (TCommandId id : {cmdZoomFitPage, cmdZoomFitWidth, cmdZoomFitHeight, cmdZoomOriginal})
        zoomGroup_->addAction(Action(id));
}

void TFViewTrans::RunCommand(TCommandId id) {
    QAction* action = Action(id);
    if (!action || !action->isEnabled()) return;
    // A checkable item changes its check first, as a click on it would.
    action->trigger();
}

void TFViewTrans::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("파 일"));
    for (TCommandId id : {cmdAddFiles, cmdAddFolder, cmdChooseSaveFolder}) file->addAction(Action(id));
    file->addSeparator();
    for (TCommandId id : {cmdCheckAll, cmdCheckSameFolder, cmdUncheckAll}) file->addAction(Action(id));
    file->addSeparator();
    for (TCommandId id : {cmdRemoveCurrent, cmdRemoveChecked, cmdRemoveOdd, cmdRemoveEven, cmdRemoveAll})
        file->addAction(Action(id));
    file->addSeparator();
    for (TCommandId id : {cmdPrevFile, cmdNextFile}) file->addAction(Action(id));
    file->addSeparator();
    N47 = file->addMenu(QStringLiteral("저 장(스페이스바)"));
    N47->addActions(compressionGroup_->actions());
    N47->addSeparator();
    N47->addAction(Action(cmdDblClickSave));
    file->addAction(Action(cmdOptions));
    file->addSeparator();
    file->addAction(Action(cmdCloseEditor));

    N16 = menuBar()->addMenu(QStringLiteral("보 기(Q)"));
    N16->addActions(zoomGroup_->actions());
    N16->addSeparator();
    for (TCommandId id : {cmdInvert, cmdAntiAliased, cmdShowGrid, cmdShowOutline, cmdShowFixed}) N16->addAction(Action(id));

    QMenu* help = menuBar()->addMenu(QStringLiteral("도움말"));
    help->addAction(Action(cmdAbout));
    help->addAction(Action(cmdHelp));

    // The removal popup under DelAllBtn: its own captions, the list's removal commands.
    PopupMenu1 = new QMenu(this);
    const std::pair<const char*, TCommandId> popup[] = {
        {"홀수 순서 파일 제거", cmdRemoveOdd}, {"짝수 순서 파일 제거", cmdRemoveEven}, {"전체 파일 제거", cmdRemoveAll}};
    for (const auto& [caption, id] : popup)
        PopupMenu1->addAction(QString::fromUtf8(caption), this, [this, id = id] { RunCommand(id); });
}

void TFViewTrans::BuildToolbars() {
    ToolBar2->addAction(Action(cmdAddFiles));
    ToolBar2->addAction(Action(cmdAddFolder));
    ToolBar2->addAction(Action(cmdChooseSaveFolder));
    ToolBar2->addAction(Action(cmdSave));
    ToolBar2->addAction(Action(cmdRemoveCurrent));
    ToolBar2->addAction(Action(cmdRemoveMenu));

    ToolBar3->addAction(Action(cmdPrevFile));
    ToolBar3->addAction(Action(cmdNextFile));
    ToolBar3->addAction(Action(cmdZoomCycle));
    ToolBar3->addAction(Action(cmdOptions));
    ToolBar3->addSeparator();
    ToolBar3->addAction(Action(cmdHelp));
    ToolBar3->addAction(Action(cmdAbout));
    ToolBar3->addAction(Action(cmdCloseEditor));
    // Toolbar buttons never take the focus: keys stay with the key map, Space never clicks a button.
    for (QToolBar* bar : {ToolBar2, ToolBar3})
        for (QAction* action : bar->actions())
            if (QWidget* button = bar->widgetForAction(action)) button->setFocusPolicy(Qt::NoFocus);
}

void TFViewTrans::UpdateCommandStates() {
    Action(cmdAddFiles)->setEnabled(List.AddFilesEnabled());
    Action(cmdAddFolder)->setEnabled(List.AddFolderEnabled());
}

}  // namespace lumi

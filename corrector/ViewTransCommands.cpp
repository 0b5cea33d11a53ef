// The main window's command table and the menus and toolbars built from it.
//
// Each command is declared once here: its menu caption, its toolbar hint, its icon and what it runs.
// Menus and toolbars place the command's one QAction; keys reach the same commands through the key map
// (KeyMap.h), never through action shortcuts, so no command can run twice for one key. Every command runs
// through Dispatch, which first writes a floating paste into the page (see LeavesPasteFloating for the
// few that do not), so a command added later cannot take a paste's band for a selection.
//
//   file list   cmdAddFiles (O), cmdAddFolder (Ctrl+O), cmdChooseSaveFolder (P), cmdCheckAll (J),
//               cmdCheckSameFolder (Ctrl+J), cmdUncheckAll (Shift+Esc), cmdRemoveCurrent,
//               cmdRemoveChecked (Shift+K), cmdRemoveOdd, cmdRemoveEven, cmdRemoveAll (K),
//               cmdRemoveMenu (Ctrl+K), cmdFirstFile (Home), cmdLastFile (End), cmdPrevFile (Up),
//               cmdNextFile (Down)
//   saving      cmdSave (Space), the seven compression items, cmdDblClickSave
//   options     cmdOptions (H)
//   together    cmdWatchFolder (Ctrl+R), cmdStartBatch (I), cmdPrint (Ctrl+P)
//   tools       cmdMagnifier (Ctrl+B)
//   view        the four zoom items, cmdZoomCycle (Q), the six view options
//   help, close cmdHelp, cmdAbout, cmdCloseEditor (Ctrl+F4)

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <exception>
#include <optional>

#include "corrector/F_ViewTrans.h"

namespace lumi {

namespace {

using C = TCommandId;

struct TCommandDef {
    TCommandId Id;
    const char* Caption;  // menu caption
    const char* Hint;     // toolbar hint; the caption when empty
    std::optional<QStyle::StandardPixmap> Icon;
    bool Checkable;
    void (*Run)(TFViewTrans& window);
};

// The commands that leave a floating paste as it is: they neither change nor read the page nor take its
// band. The file list and moving through it (a page loaded anew goes without its paste, as without its
// other unsaved edits), the view and zoom (a paste keeps its place through zoom changes), the options
// and settings, the page tools (they work on files), undo (Esc throws a floating paste away), help and
// closing (an editor closing writes its paste in itself). Every other command, and any command not
// named here, writes the paste in before it runs.
bool LeavesPasteFloating(TCommandId id) {
    switch (id) {
        case C::cmdAddFiles: case C::cmdAddFolder: case C::cmdChooseSaveFolder: case C::cmdRemoveCurrent:
        case C::cmdRemoveChecked: case C::cmdRemoveOdd: case C::cmdRemoveEven: case C::cmdRemoveAll:
        case C::cmdRemoveMenu: case C::cmdCheckAll: case C::cmdCheckSameFolder: case C::cmdUncheckAll:
        case C::cmdFirstFile: case C::cmdLastFile: case C::cmdPrevFile: case C::cmdNextFile:
        case C::cmdDblClickSave: case C::cmdOptions: case C::cmdWatchFolder: case C::cmdStartBatch:
        case C::cmdMagnifier:
        case C::cmdZoomFitPage: case C::cmdZoomFitWidth: case C::cmdZoomFitHeight: case C::cmdZoomOriginal:
        case C::cmdZoomCycle: case C::cmdInvert: case C::cmdAntiAliased: case C::cmdCrossLine:
        case C::cmdShowGrid: case C::cmdShowOutline: case C::cmdShowFixed:
        case C::cmdHelp: case C::cmdAbout: case C::cmdCloseEditor:
        case C::cmdSkewKeepSize: case C::cmdSkewGrow: case C::cmdWritingHorizontal: case C::cmdWritingVertical:
        case C::cmdPaperA4: case C::cmdPaperA5: case C::cmdPaperB4: case C::cmdPaperB5: case C::cmdPaperUser:
        case C::cmdClearFixedAreas: case C::cmdUndo:
        case C::cmdMergeFiles: case C::cmdSplitFiles: case C::cmdConvertFiles: case C::cmdJoinTwo:
        case C::cmdPageNumbers:
            return true;
        default:
            return false;
    }
}

}  // namespace

constexpr std::nullopt_t kNoIcon = std::nullopt;

void TFViewTrans::AddCommand(TCommandId id, const char* caption, const char* hint, bool checkable,
                             std::function<void()> run) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setToolTip(QString::fromUtf8(*hint ? hint : caption));
    action->setCheckable(checkable);
    action->setShortcutContext(Qt::WidgetShortcut);  // keys come through the key map only
    connect(action, &QAction::triggered, this, [this, id, run = std::move(run)] { Dispatch(id, run); });
    actions_[static_cast<std::size_t>(id)] = action;
}

void TFViewTrans::Dispatch(TCommandId id, const std::function<void()>& run) {
    RunGuarded([&] {
        if (!LeavesPasteFloating(id) && SettlePastes()) pageCommands_->KeepUndo(ActiveGraphic());
        run();
    });
}

void TFViewTrans::RunGuarded(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        MsgBox(e.what(), mkError);
    }
}

void TFViewTrans::BuildCommands() {
    // Built inside a member so that its entries reach the window's private commands.
    static const auto table = [] {
        std::vector<TCommandDef> t = {
            {C::cmdAddFiles, "파일 열기(O)", "선택한 파일 열기(O)", QStyle::SP_DialogOpenButton, false,
             [](TFViewTrans& w) { w.cmdAddFiles(); }},
            {C::cmdAddFolder, "폴더 열기(Ctrl + O)", "폴더의 모든파일 열기(Ctrl + O) ", QStyle::SP_DirOpenIcon, false,
             [](TFViewTrans& w) { w.cmdAddFolder(); }},
            {C::cmdChooseSaveFolder, "저장 경로 지정(P)", "저장할 폴더 선택(ctrl + S)", QStyle::SP_DirLinkIcon, false,
             [](TFViewTrans& w) { w.cmdChooseSaveFolder(); }},
            {C::cmdCheckAll, "목록에서 전체파일 선택(J)", "", kNoIcon, false, [](TFViewTrans& w) { w.CheckEntries(1); }},
            {C::cmdCheckSameFolder, "목록에서 같은 폴더  파일 선택(Ctrl + J)", "", kNoIcon, false,
             [](TFViewTrans& w) { w.CheckEntries(9); }},
            {C::cmdUncheckAll, "목록에서 파일 선택 해제(Shift + Esc)", "", kNoIcon, false,
             [](TFViewTrans& w) { w.CheckEntries(0); }},
            {C::cmdRemoveCurrent, "목록에서 파일 제거(K)", "현재 파일 제거(K)", QStyle::SP_TrashIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveCurrent); }},
            {C::cmdRemoveChecked, "목록에서 선택 파일 제거(Shift + K)", "", kNoIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveChecked); }},
            {C::cmdRemoveOdd, "목록에서 홀수 순서 파일 제거", "", kNoIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveOddPositions); }},
            {C::cmdRemoveEven, "목록에서 짝수 순서 파일 제거", "", kNoIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveEvenPositions); }},
            {C::cmdRemoveAll, "목록에서 전체 파일 제거(Ctrl + K)", "", kNoIcon, false,
             [](TFViewTrans& w) { w.Remove(&TFileList::RemoveAll); }},
            {C::cmdRemoveMenu, "전체 파일 제거", "전체 파일 제거(Ctrl+K)", QStyle::SP_DialogDiscardButton, false,
             [](TFViewTrans& w) { w.cmdRemoveMenu(); }},
            {C::cmdFirstFile, "처음 이미지", "", kNoIcon, false, [](TFViewTrans& w) { w.GoToFile(-9); }},
            {C::cmdLastFile, "마지막 이미지", "", kNoIcon, false, [](TFViewTrans& w) { w.GoToFile(+9); }},
            {C::cmdPrevFile, "이전 이미지(↑)", "이전 파일(↑키)", QStyle::SP_ArrowUp, false,
             [](TFViewTrans& w) { w.GoToFile(-1); }},
            {C::cmdNextFile, "다음 이미지(↓)", "다음 파일(↓키)", QStyle::SP_ArrowDown, false,
             [](TFViewTrans& w) { w.GoToFile(+1); }},
            {C::cmdSave, "저장", "저장(스페이스바) - ", QStyle::SP_DialogSaveButton, false,
             [](TFViewTrans& w) { w.cmdSave(); }},
            {C::cmdSaveSameCompression, "원본과 같은 압축", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(TCompressionChoice::SameAsSource); }},
            {C::cmdSaveGroup3, "CCITT3", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(TCompressionChoice::Group3); }},
            {C::cmdSaveGroup4, "CCITT4", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(TCompressionChoice::Group4); }},
            {C::cmdSaveDeflate, "Deflate", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(TCompressionChoice::Deflate); }},
            {C::cmdSaveJpeg, "JPEG", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(TCompressionChoice::Jpeg); }},
            {C::cmdSavePackBits, "PackBits", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(TCompressionChoice::PackBits); }},
            {C::cmdSaveLzw, "LZW", "", kNoIcon, true, [](TFViewTrans& w) { w.ChooseCompression(TCompressionChoice::Lzw); }},
            {C::cmdDblClickSave, "더블클릭시 저장", "", kNoIcon, true,
             [](TFViewTrans& w) { w.state_.SetDblClickSave(w.Action(C::cmdDblClickSave)->isChecked()); }},
            {C::cmdOptions, "환경 설정(H)", "환경설정(H)", QStyle::SP_FileDialogDetailedView, false,
             [](TFViewTrans& w) { w.cmdOptions(); }},
            {C::cmdWatchFolder, "파일 자동 인식(Ctrl + R)", "폴더에 추가된 파일 자동 인식(ctrl + A)", QStyle::SP_BrowserReload,
             true, [](TFViewTrans& w) { w.cmdWatchFolder(); }},
            {C::cmdStartBatch, "자동 보정(I)", "자동 보정(I)", QStyle::SP_MediaPlay, false,
             [](TFViewTrans& w) { w.cmdStartBatch(); }},
            {C::cmdPrint, "인 쇄(Ctrl + P)", "인쇄(P)", QStyle::SP_FileIcon, false, [](TFViewTrans& w) { w.cmdPrint(); }},
            {C::cmdMagnifier, "확대 창(Ctrl + B)", "확대 창 보기(ctrl + B)", QStyle::SP_FileDialogContentsView, false,
             [](TFViewTrans& w) { w.cmdMagnifier(); }},
            {C::cmdZoomFitPage, "페이지 적합", "", kNoIcon, true, [](TFViewTrans& w) { w.ApplyZoom(TFitMode::FitPage); }},
            {C::cmdZoomFitWidth, "가로(넓이)", "", kNoIcon, true, [](TFViewTrans& w) { w.ApplyZoom(TFitMode::FitWidth); }},
            {C::cmdZoomFitHeight, "세로(높이)", "", kNoIcon, true, [](TFViewTrans& w) { w.ApplyZoom(TFitMode::FitHeight); }},
            {C::cmdZoomOriginal, "원래 크기(100%)", "", kNoIcon, true, [](TFViewTrans& w) { w.ApplyZoom(TFitMode::Original); }},
            {C::cmdZoomCycle, "확대/축소(Q)", "확대/축소(Q) - ", kNoIcon, false, [](TFViewTrans& w) { w.cmdZoomCycle(); }},
            {C::cmdInvert, "반전된 이미지로 보기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetViewOption(TViewOption::Invert, w.Action(C::cmdInvert)->isChecked()); }},
            {C::cmdAntiAliased, "부드럽게 보기(AntiAliased)", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetViewOption(TViewOption::AntiAliased, w.Action(C::cmdAntiAliased)->isChecked()); }},
            {C::cmdCrossLine, "십자선 보기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetViewOption(TViewOption::CrossLine, w.Action(C::cmdCrossLine)->isChecked()); }},
            {C::cmdShowGrid, "격자(그리드) 보기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetViewOption(TViewOption::ShowGrid, w.Action(C::cmdShowGrid)->isChecked()); }},
            {C::cmdShowOutline, "테두리선 보기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetViewOption(TViewOption::ShowOutline, w.Action(C::cmdShowOutline)->isChecked()); }},
            {C::cmdShowFixed, "고정영역 보이기", "", kNoIcon, true,
             [](TFViewTrans& w) { w.SetViewOption(TViewOption::ShowFixed, w.Action(C::cmdShowFixed)->isChecked()); }},
            {C::cmdHelp, "도움말", "도움말", QStyle::SP_DialogHelpButton, false, [](TFViewTrans& w) { w.ShowHelp(); }},
            {C::cmdAbout, "프로그램 정보", "프로그램 정보", QStyle::SP_MessageBoxInformation, false,
             [](TFViewTrans& w) { w.ShowAbout(); }},
            {C::cmdCloseEditor, "종 료(Ctrl + F4)", "종료(Ctrl + F4)", QStyle::SP_DialogCloseButton, false,
             [](TFViewTrans& w) { w.cmdCloseEditor(); }},
        };
        return t;
    }();

    for (const TCommandDef& def : table) {
        const auto run = def.Run;
        AddCommand(def.Id, def.Caption, def.Hint, def.Checkable, [this, run] { run(*this); });
        if (def.Icon) Action(def.Id)->setIcon(style()->standardIcon(*def.Icon));
    }
    compressionGroup_ = new QActionGroup(this);
    for (TCommandId id : {C::cmdSaveSameCompression, C::cmdSaveGroup3, C::cmdSaveGroup4, C::cmdSaveDeflate, C::cmdSaveJpeg,
                          C::cmdSavePackBits, C::cmdSaveLzw})
        compressionGroup_->addAction(Action(id));
    zoomGroup_ = new QActionGroup(this);
    zoomGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (TCommandId id : {C::cmdZoomFitPage, C::cmdZoomFitWidth, C::cmdZoomFitHeight, C::cmdZoomOriginal})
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
    for (TCommandId id : {C::cmdAddFiles, C::cmdAddFolder, C::cmdWatchFolder, C::cmdChooseSaveFolder})
        file->addAction(Action(id));
    file->addSeparator();
    for (TCommandId id : {C::cmdCheckAll, C::cmdCheckSameFolder, C::cmdUncheckAll}) file->addAction(Action(id));
    file->addSeparator();
    for (TCommandId id : {C::cmdRemoveCurrent, C::cmdRemoveChecked, C::cmdRemoveOdd, C::cmdRemoveEven, C::cmdRemoveAll})
        file->addAction(Action(id));
    file->addSeparator();
    for (TCommandId id : {C::cmdPrevFile, C::cmdNextFile}) file->addAction(Action(id));
    file->addSeparator();
    for (TCommandId id : {C::cmdMergeFiles, C::cmdSplitFiles, C::cmdConvertFiles, C::cmdJoinTwo})
        file->addAction(Action(id));
    file->addSeparator();
    file->addAction(Action(C::cmdPrint));
    N47 = file->addMenu(QStringLiteral("저 장(스페이스바)"));
    N47->addActions(compressionGroup_->actions());
    N47->addSeparator();
    N47->addAction(Action(C::cmdDblClickSave));
    file->addAction(Action(C::cmdOptions));
    file->addSeparator();
    file->addAction(Action(C::cmdCloseEditor));

    BuildEditingMenu(menuBar()->addMenu(QStringLiteral("편 집")));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("작업창"));
    for (TCommandId id : {C::cmdStartBatch, C::cmdMagnifier, C::cmdFullScreen1, C::cmdFullScreen2, C::cmdPageNumbers})
        tools->addAction(Action(id));

    BuildCorrectionMenu(menuBar()->addMenu(QStringLiteral("이미지보정")));

    QMenu* N15 = menuBar()->addMenu(QStringLiteral("마우스모드(Alt)"));
    for (TCommandId id : {C::cmdMouseSelect, C::cmdMouseEraseOutside, C::cmdMouseEraseInside}) N15->addAction(Action(id));

    N16 = menuBar()->addMenu(QStringLiteral("보 기(Q)"));
    N16->addActions(zoomGroup_->actions());
    N16->addSeparator();
    for (TCommandId id : {C::cmdInvert, C::cmdAntiAliased, C::cmdCrossLine, C::cmdShowGrid, C::cmdShowOutline, C::cmdShowFixed})
        N16->addAction(Action(id));

    QMenu* help = menuBar()->addMenu(QStringLiteral("도움말"));
    help->addAction(Action(C::cmdAbout));
    help->addAction(Action(C::cmdHelp));

    // The removal popup under DelAllBtn: its own captions, the list's removal commands.
    PopupMenu1 = new QMenu(this);
    const std::pair<const char*, TCommandId> popup[] = {
        {"홀수 순서 파일 제거", C::cmdRemoveOdd}, {"짝수 순서 파일 제거", C::cmdRemoveEven}, {"전체 파일 제거", C::cmdRemoveAll}};
    for (const auto& [caption, id] : popup)
        PopupMenu1->addAction(QString::fromUtf8(caption), this, [this, id = id] { RunCommand(id); });
}

namespace {

// A toolbar icon for a command that has no picture of its own: its key (or a short sign) drawn small,
// the caption staying in the hint and the menus showing no icon.
QIcon GlyphIcon(const QString& glyph, const QColor& color) {
    constexpr int kSide = 20;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(glyph.size() > 1 ? 10 : 14);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, kSide, kSide), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

}  // namespace

void TFViewTrans::BuildToolbars() {
    ToolBar2->addAction(Action(C::cmdAddFiles));
    ToolBar2->addAction(Action(C::cmdAddFolder));
    ToolBar2->addAction(Action(C::cmdWatchFolder));
    ToolBar2->addAction(Action(C::cmdChooseSaveFolder));
    ToolBar2->addAction(Action(C::cmdSave));
    ToolBar2->addAction(Action(C::cmdRemoveCurrent));
    ToolBar2->addAction(Action(C::cmdRemoveMenu));
    ToolBar2->addAction(Action(C::cmdPrint));

    // Commands without a picture of their own get their key as the icon.
    const QColor glyphColor = palette().color(QPalette::ButtonText);
    const std::pair<TCommandId, const char*> glyphs[] = {
        {C::cmdFullScreen1, "M"},     {C::cmdFullScreen2, "M2"},   {C::cmdPageNumbers, "#"},
        {C::cmdDeskew, "Z"},          {C::cmdDespeckle, "X"},      {C::cmdDarken, "F"},
        {C::cmdLighten, "L"},         {C::cmdCenter, "C"},         {C::cmdRemoveBorder, "V"},
        {C::cmdCropToMargins, "↵"},   {C::cmdFitToMargins, "G"},   {C::cmdLineExtension, "─"},
        {C::cmdPaperSize, "T"},       {C::cmdZoomCycle, "Q"},
    };
    for (const auto& [id, glyph] : glyphs) {
        Action(id)->setIcon(GlyphIcon(QString::fromUtf8(glyph), glyphColor));
        Action(id)->setIconVisibleInMenu(false);
    }

    // ToolBar3 in the window's order: tool windows, corrections, navigation, view, options, help, close.
    for (TCommandId id : {C::cmdStartBatch, C::cmdMagnifier, C::cmdFullScreen1, C::cmdFullScreen2, C::cmdPageNumbers})
        ToolBar3->addAction(Action(id));
    ToolBar3->addSeparator();
    for (TCommandId id : {C::cmdDeskew, C::cmdDespeckle, C::cmdDarken, C::cmdLighten, C::cmdCenter, C::cmdRemoveBorder,
                          C::cmdCropToMargins, C::cmdFitToMargins, C::cmdLineExtension, C::cmdPaperSize})
        ToolBar3->addAction(Action(id));
    ToolBar3->addSeparator();
    for (TCommandId id : {C::cmdPrevFile, C::cmdNextFile, C::cmdZoomCycle, C::cmdOptions})
        ToolBar3->addAction(Action(id));
    ToolBar3->addSeparator();
    for (TCommandId id : {C::cmdHelp, C::cmdAbout, C::cmdCloseEditor}) ToolBar3->addAction(Action(id));

    // ToolBar1: the mouse modes ahead of the parameter edits.
    QAction* firstParam = ToolBar1->actions().value(0);
    ToolBar1->insertActions(firstParam, {Action(C::cmdMouseSelect), Action(C::cmdMouseEraseOutside),
                                         Action(C::cmdMouseEraseInside)});
    ToolBar1->insertSeparator(firstParam);

    // Toolbar buttons never take the focus: keys stay with the key map, Space never clicks a button.
    for (QToolBar* bar : {ToolBar2, ToolBar3, ToolBar1})
        for (QAction* action : bar->actions())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) button->setFocusPolicy(Qt::NoFocus);
}

void TFViewTrans::UpdateCommandStates() {
    Action(C::cmdAddFiles)->setEnabled(List.AddFilesEnabled());
    Action(C::cmdAddFolder)->setEnabled(List.AddFolderEnabled());
}

}  // namespace lumi

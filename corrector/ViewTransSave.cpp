// The main window's save commands.
//
//   cmdSave (Space, saveBtn, a double click when "더블클릭시 저장" is checked): TSaveCommand on the
//                  active image (a floating paste written in first, as before every page command),
//                  with saveBtn's compression and JpegQuality, then the next page or entry
//   compression items (N47: "원본과 같은 압축" 10 ... "LZW" 70): the item is checked, saveBtn's Tag and
//                  hint follow, and the page is saved at once
//   "더블클릭시 저장" (N68): a toggle; its setting DblClickNoSave is 0 when checked

#include <QAction>
#include <QActionGroup>

#include "corrector/F_ViewTrans.h"
#include "corrector/editors/F_FullScreen.h"
#include "platform/BusyCursor.h"

namespace lumi {

namespace {

using C = TCommandId;

TCommandId CompressionCommandOf(int tag) {
    switch (tag) {
        case 20: return C::cmdSaveGroup3;
        case 30: return C::cmdSaveGroup4;
        case 40: return C::cmdSaveDeflate;
        case 50: return C::cmdSaveJpeg;
        case 60: return C::cmdSavePackBits;
        case 70: return C::cmdSaveLzw;
        default: return C::cmdSaveSameCompression;
    }
}

}  // namespace

void TFViewTrans::cmdSave() {
    saver_->TiffCompression = state_.TiffCompression();
    saver_->JpegQuality = state_.Settings().JpegQuality;
    saver_->NoSaveFolder = saveFolderChoice_.NoFolder(SaveFolder);
    saver_->Run(ActiveGraphic(), ActiveView() == ImageScrollBox2);
}

bool TFViewTrans::SettlePastes() {
    bool written = false;
    if (TFFullScreen* cell = CellEditor()) written = cell->SettleCellPaste();
    const bool onPage = ActiveRubberband()->SettlePaste();
    return written || onPage;
}

void TFViewTrans::ChooseCompression(TCompressionChoice choice) {
    state_.SetTiffCompression(choice);
    SyncSaveButton();
    cmdSave();
}

void TFViewTrans::SyncSaveButton() {
    QString hint = QStringLiteral("저장(스페이스바) - ");
    const bool known = state_.TiffCompression() >= 10 && state_.TiffCompression() <= 70 && state_.TiffCompression() % 10 == 0;
    for (QAction* item : compressionGroup_->actions()) {
        const bool checked = known && item == Action(CompressionCommandOf(state_.TiffCompression()));
        item->setChecked(checked);
        if (checked) hint += item->text();
    }
    Action(C::cmdSave)->setToolTip(hint);
}

}  // namespace lumi

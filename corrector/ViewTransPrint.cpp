// Printing what the active pane shows, one page of an image per sheet.
//
//   cmdPrint (Ctrl+P; toolbar "인쇄(P)", menu item "인 쇄(Ctrl + P)")  nothing with an empty active
//            page; else the printer dialog, then the range dialog (TFPrintRange), then by the range:
//              all files      every entry in list order, each loaded first (GoToFile(+10))
//              checked files  the checked entries in list order, each loaded first; the last stays current;
//                             none checked: "작업할 파일을 선택하세요." and nothing printed
//              current file   the current entry as it is shown, without loading it again
//              current page   the active page (unsaved edits included) as a one-sheet job titled with the
//                             entry's path
//            A multi-page entry prints each of its pages on its own sheet; a pane that shows nothing
//            leaves its sheet empty. Placement and scale: DibGraphicPrinter.h.

#include <QPrintDialog>
#include <QPrinter>

#include "corrector/DibGraphicPrinter.h"
#include "corrector/F_PrintRange.h"
#include "corrector/F_ViewTrans.h"

namespace lumi {

namespace {

bool AnyChecked(const TFileList& list) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Checked(i)) return true;
    return false;
}

}  // namespace

std::optional<int> TFViewTrans::AskPrintRange() {
    if (PrintRangeHook) return PrintRangeHook();
    TFPrintRange dialog(DialogOwner());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.ItemIndex();
}

void TFViewTrans::cmdPrint() {
    if (ActiveGraphic().IsEmpty()) return;
    QPrinter printer(QPrinter::HighResolution);
    if (PrinterSetupHook) {
        if (!PrinterSetupHook(printer)) return;
    } else {
        QPrintDialog setup(&printer, DialogOwner());
        if (setup.exec() != QDialog::Accepted) return;
    }
    const std::optional<int> range = AskPrintRange();
    if (!range) return;
    TDibGraphicPrinter out(printer);
    out.PrintMode = 0;
    out.ManageJob = true;
    switch (*range) {
        case prAllFiles:
            out.BeginDoc();
            for (int i = 0; i < List.Count(); ++i) {
                PrintEntry(out, i);
                if (i < List.Count() - 1) out.NewPage();
            }
            out.EndDoc();
            break;
        case prCheckedFiles: {
            if (WarnNoFile(!AnyChecked(List))) break;  // no job: not even a blank sheet
            out.BeginDoc();
            bool first = true;
            for (int i = 0; i < List.Count(); ++i) {
                if (!List.Checked(i)) continue;
                if (!first) out.NewPage();
                first = false;
                PrintEntry(out, i);
            }
            out.EndDoc();
            break;
        }
        case prCurrentFile:
            out.BeginDoc();
            PrintEntry(out, -1);
            out.EndDoc();
            break;
        case prCurrentPage:
            out.Title = List.Current() >= 0 ? List.CurrentPath() : std::string();
            out.PrintOne(ActiveGraphic());
            break;
        default:
            break;
    }
}

void TFViewTrans::PrintEntry(TDibGraphicPrinter& printer, int index) {
    if (index >= 0) {
        List.SetCurrent(index);
        GoToFile(+10);
    }
    IPane& pane = state_.LeftPaneActive() ? LeftPane() : RightPane();
    if (pane.IsEmpty()) return;
    if (pane.PageCount() == 0) {
        printer.Print(pane.Graphic());
        return;
    }
    for (int page = 1; page <= pane.PageCount(); ++page) {
        printer.Print(pane.Page(page));
        if (page < pane.PageCount()) printer.NewPage();
    }
}

}  // namespace lumi

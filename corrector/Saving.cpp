/*
 * Connects the save command to the panes, the file list and the navigator. Run either refuses with
 * a box or writes through the right pane. Settings gives PrepareForSave and the multi-page TIFF
 * writer the same compression choices, taken from the left pane's pages.
 */
#include "corrector/Saving.h"

#include <optional>

#include "image/PdfGraphic.h"
#include "platform/BusyCursor.h"

namespace lumi {

std::string ListedOutputText(const std::string& output, const std::string& listed) {
    return "저장 위치가 목록에 있는 다른 파일이므로 저장하지 않았습니다. 저장하면 그 파일의 이미지를 잃게 "
           "됩니다.\n저장 위치: " +
           output + "\n목록의 파일: " + listed;
}

TSaveCommand::TSaveCommand(TNavigator& navigator, TFileList& list, IPane& left, IPane& right)
    : navigator_(navigator), list_(list), left_(left), right_(right) {}

TSaveSettings TSaveCommand::Settings() const {
    TSaveSettings settings;
    settings.TiffCompression = TiffCompression;
    settings.JpegQuality = JpegQuality;
    settings.Rule = TCompressionRule::crExact;
    settings.SourcePage = &left_.Graphic();
    // The pages of a multi-page entry each take the compression of the source's page of the same
    // number, not that of the page shown.
    settings.SourcePages = [this](int index) -> const TDibGraphic* {
        // Index is 0-based while Page is 1-based: index 0 maps to frame 1. With 3 source pages,
        // index 3 gets no source page.
        return index < left_.PageCount() ? &left_.Page(index + 1) : nullptr;
    };
    return settings;
}

void TSaveCommand::PrepareForSave(TDibGraphic& image) const { PrepareImageForSave(image, Settings()); }

void TSaveCommand::Run(const TDibGraphic& active, bool activeIsRightPane) {
    if (active.IsEmpty()) {
        MsgBoxNotBusy("저장할 이미지가 없습니다.", mkInfo);
        return;
    }
    // A negative Current() is taken as no current entry.
    if (list_.Current() < 0 || navigator_.LoadedEntry() != list_.CurrentPath()) {
        MsgBoxNotBusy("현재 파일의 이미지가 아니므로 저장하지 않았습니다.", mkWarning);
        return;
    }
    if (NoSaveFolder) {
        MsgBoxNotBusy("저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요.", mkWarning);
        return;
    }
    // Where the page goes, chosen before anything changes: a page refused stays as it is on screen.
    const std::string path = navigator_.OutputPathOf(list_.CurrentPath());
    if (const std::optional<std::string> listed = navigator_.ListedFileAt(path, list_.CurrentPath())) {
        MsgBoxNotBusy(ListedOutputText(path, *listed), mkWarning);
        return;
    }
    TBusyCursorScope busy;
    // The right pane becomes the image written; when it is already the active one it is not copied
    // onto itself.
    if (!activeIsRightPane) right_.AssignGraphic(active);
    const bool multiPage = left_.PageCount() > 0;
    // Writes the edited working copy back into its frame so the multi-page save below includes the
    // correction.
    if (multiPage && right_.PageCount() > 0) StorePage(right_.Page(right_.PageIndex()), right_.Graphic());

    if (!multiPage || right_.PageCount() == 0) {
        right_.SaveToFile(path);
    } else {
        // +1 turns the writers' 0-based index into the panes' 1-based frames.
        const TPageAccess page = [this](int index) -> TDibGraphic& { return right_.Page(index + 1); };
        // The right pane's graphic type picks the writer: a PDF object writes all pages at once,
        // anything else is written as TIFF.
        if (dynamic_cast<TPdfGraphic*>(&right_.Graphic()))
            SavePdfPages(right_.PageCount(), page, path);
        else
            SaveTiffPages(right_.PageCount(), page, path, Settings());
    }
    // Reached only when no write threw; an error skips the move to the next entry.
    navigator_.GoToFile(+1);
}

}  // namespace lumi

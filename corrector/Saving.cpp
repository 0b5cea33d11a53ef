#include "corrector/Saving.h"

#include "image/PdfGraphic.h"
#include "platform/BusyCursor.h"

namespace lumi {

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
    if (list_.Current() < 0 || navigator_.LoadedEntry() != list_.CurrentPath()) {
        MsgBoxNotBusy("현재 파일의 이미지가 아니므로 저장하지 않았습니다.", mkWarning);
        return;
    }
    if (NoSaveFolder) {
        MsgBoxNotBusy("저장할 폴더가 없습니다. 저장 폴더를 먼저 선택하세요.", mkWarning);
        return;
    }
    TBusyCursorScope busy;
    if (!activeIsRightPane) right_.AssignGraphic(active);
    const bool multiPage = left_.PageCount() > 0;
    if (multiPage && right_.PageCount() > 0) StorePage(right_.Page(right_.PageIndex()), right_.Graphic());

    const std::string path = navigator_.OutputPathOf(list_.CurrentPath());
    if (!multiPage || right_.PageCount() == 0) {
        right_.SaveToFile(path);
    } else {
        const TPageAccess page = [this](int index) -> TDibGraphic& { return right_.Page(index + 1); };
        if (dynamic_cast<TPdfGraphic*>(&right_.Graphic()))
            SavePdfPages(right_.PageCount(), page, path);
        else
            SaveTiffPages(right_.PageCount(), page, path, Settings());
    }
    navigator_.GoToFile(+1);
}

}  // namespace lumi

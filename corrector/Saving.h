#pragma once
// cmdSave and the before-save handler of the right pane, apart from the widgets.
//
// cmdSave, in this order: a page is saved only under the entry it was read from, so an empty active
// image writes nothing and says "저장할 이미지가 없습니다.", and so does a page while the panes hold
// no entry's pages or another entry's than the current one (after a load that failed), saying
// "현재 파일의 이미지가 아니므로 저장하지 않았습니다."; without a save folder and without the
// overwrite mode nothing is written either, saying "저장할 폴더가 없습니다. 저장 폴더를 먼저
// 선택하세요."; then the output path of the current entry is chosen, and nothing is written when it
// names another listed file (the entry's own file is not another: a save in place goes on), whose page
// would be lost: the box of ListedOutputText names that file, and the page stays on screen as it is,
// with no move on; then the busy cursor; a page corrected outside the right pane (the left pane or an
// editor) is copied into it; for a multi-page entry the right pane's page is stored back among its
// pages; then a single image is written through the right pane's save (the before-save handler puts
// the compression or quality on the written copy), a multi-page PDF all at once, a multi-page TIFF
// page by page; finally GoToFile(+1). Every write goes into a temporary file that replaces the target only when
// complete, so a full disk leaves the file that was there byte for byte; the error propagates, and no
// navigation happens.
//
// Compression (setting TiffCompression, saveBtn's Tag): 10 as the left pane's page was read (after any
// correction), 20 Group 3 2-D, 30 Group 4, 40 Deflate, 50 JPEG, 60 PackBits, 70 LZW; a page whose
// format cannot take the chosen compression keeps the one its left pane's page was read with. A
// multi-page TIFF is written page by page with PrepareTiffPage, each page by the left pane's page of
// its number. JPEG files take JpegQuality.

#include "corrector/Navigation.h"
#include "corrector/Pane.h"
#include "shared/SaveRules.h"

namespace lumi {

// The operator's text for a save refused because Output names the listed file Listed.
std::string ListedOutputText(const std::string& output, const std::string& listed);

class TSaveCommand {
public:
    TSaveCommand(TNavigator& navigator, TFileList& list, IPane& left, IPane& right);

    // The compression setting and the JPEG quality the saves use.
    int TiffCompression = 10;
    int JpegQuality = 80;
    // No save folder and no overwriting of the originals (the operator said no): nothing is written.
    bool NoSaveFolder = false;

    // Saves Active (the active pane's or an editor's image) as the current entry's output and moves on.
    void Run(const TDibGraphic& active, bool activeIsRightPane);

    // The before-save handler of the right pane.
    void PrepareForSave(TDibGraphic& image) const;

private:
    TNavigator& navigator_;
    TFileList& list_;
    IPane& left_;
    IPane& right_;

    TSaveSettings Settings() const;
};

}  // namespace lumi

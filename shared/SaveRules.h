#pragma once
// How both programs write a corrected file: the TIFF compression and JPEG quality from the settings,
// the resolution floor, and writing back one page, a multi-page TIFF page by page, or a PDF at once.
// Every write goes into a temporary file beside the target that replaces it only when complete, so a
// failed save leaves the file that was there byte for byte as it was.

#include <functional>
#include <optional>
#include <string>

#include "image/DibGraphic.h"
#include "image/TiffGraphic.h"
#include "shared/Utils.h"

namespace lumi {

// How the compression setting (10 to 70) is read: Lumidoc matches it exactly; Lumirun takes the
// setting div 10.
enum class TCompressionRule { crExact, crDecade };

// The compression a setting asks for; nullopt for "as the source" (10) and for any unknown value.
std::optional<TTiffCompression> TiffCompressionOfSetting(int setting, TCompressionRule rule);

// The page of the source file (index from 0) whose compression a page of a multi-page TIFF takes
// under "as the source"; nullptr when there is none.
using TSourcePageAccess = std::function<const TDibGraphic*(int index)>;

struct TSaveSettings {
    int TiffCompression = 10;  // setting F
    int JpegQuality = 80;      // setting jQ
    TCompressionRule Rule = TCompressionRule::crExact;
    // The page whose original compression the written image takes where the setting does not give
    // one (Lumidoc's left pane's image). Without it the written image takes the one it was read with.
    const TDibGraphic* SourcePage = nullptr;
    // The same for the pages of a multi-page TIFF: the source's pages, each for the page of its index
    // (Lumidoc's left pane). Without it every page takes the one it was read with.
    TSourcePageAccess SourcePages;
};
TSaveSettings SaveSettingsOf(const TEnvSettings& settings, TCompressionRule rule,
                             const TDibGraphic* sourcePage = nullptr);

// Puts the compression (TIFF) or quality (JPEG) of the settings on the image about to be written;
// other formats are left alone. A TIFF image takes the chosen compression where its format allows
// it; under "as the source" (10), an unknown setting, or a choice its format refuses (Group 3 or 4 on
// grey or colour, JPEG on black and white or a palette), it takes the compression its page was read
// with (SourcePage's, or its own ReadCompression), after any step that rebuilt it, where its format
// allows that; otherwise it keeps the one it has. So every setting writes every page.
void PrepareImageForSave(TDibGraphic& image, const TSaveSettings& settings);

// Raises a horizontal or vertical resolution below 72 dpi to 72 dpi.
void RaiseResolutionFloor(TDibGraphic& image);

// A JPEG image below 100 dpi on either axis takes, for each axis, the resolution of the EXIF block of
// InputPath where that is larger. Other images are left alone.
void ApplyExifResolution(TDibGraphic& image, const std::string& inputPath);

// Writes one image to Path in the format of Path's extension (copied into an image of that format
// when it is of another), prepared by the settings.
void SaveSingleImage(TDibGraphic& image, const std::string& path, const TSaveSettings& settings);

// Before the first page of a multi-page entry is shown, its output file is made as a copy of the
// source when it does not exist yet or holds another number of pages. Returns whether it copied;
// nothing happens when the output path is the input path.
bool PrepareMultiPageOutput(const std::string& inputPath, const std::string& outputPath);

// Page Index (from 0) of a multi-page TIFF about to be written, in both programs, by the rule of
// PrepareImageForSave with source page Index (SourcePages) in place of SourcePage, so a file of mixed
// black-and-white and grey pages is written under every setting.
void PrepareTiffPage(TTiffGraphic& page, int index, const TSaveSettings& settings);

// Stores a corrected Page back into Frame of its multi-page image. A TIFF frame keeps the compression
// it was read with when the page's format allows it (a copy alone would take the default of a new
// image), so that each page of the file keeps its own.
void StorePage(TDibGraphic& frame, const TDibGraphic& page);

// Writes Count pages as one TIFF file: page 0 as a new file, the others appended, all into one
// temporary file that replaces Path only when every page is written. A page that is not a TIFF image
// is written from a TIFF copy. Each page is prepared by PrepareTiffPage.
using TPageAccess = std::function<TDibGraphic&(int index)>;
void SaveTiffPages(int count, const TPageAccess& page, const std::string& path, const TSaveSettings& settings);

// Writes Count pages as one PDF file at once, replacing Path only when the whole file is written.
void SavePdfPages(int count, const TPageAccess& page, const std::string& path);

// Writes all frames of a multi-page image to Path: to a PDF name all at once, else as a TIFF page by
// page (SaveTiffPages on the frames). An image without frames is saved as one page.
void SaveAllPages(TDibGraphic& image, const std::string& path, const TSaveSettings& settings);

}  // namespace lumi

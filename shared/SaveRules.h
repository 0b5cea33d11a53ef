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

// How the compression setting (10 to 70) is read: Lumidoc matches it exactly and puts JPEG only on
// pages that are not black and white; Lumirun takes the setting div 10 and makes no format test.
enum class TCompressionRule { crExact, crDecade };

// The compression a setting asks for; nullopt for "as the source" (10) and for any unknown value.
std::optional<TTiffCompression> TiffCompressionOfSetting(int setting, TCompressionRule rule);

struct TSaveSettings {
    int TiffCompression = 10;  // setting F
    int JpegQuality = 80;      // setting jQ
    TCompressionRule Rule = TCompressionRule::crExact;
    // Lumidoc with F = 10: the page whose compression the written image takes (its left pane's
    // image). Without it the written image keeps its own.
    const TDibGraphic* SourcePage = nullptr;
};
TSaveSettings SaveSettingsOf(const TEnvSettings& settings, TCompressionRule rule,
                             const TDibGraphic* sourcePage = nullptr);

// Puts the compression (TIFF) or quality (JPEG) of the settings on the image about to be written;
// other formats are left alone. A compression the image's format does not allow raises the image
// library's EVadodovaError "%s compression not supported with %s images".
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

// Writes Count pages as one TIFF file: page 0 as a new file, the others appended, all into one
// temporary file that replaces Path only when every page is written. A page that is not a TIFF image
// is written from a TIFF copy. Each page is prepared by the settings.
using TPageAccess = std::function<TDibGraphic&(int index)>;
void SaveTiffPages(int count, const TPageAccess& page, const std::string& path, const TSaveSettings& settings);

// Writes Count pages as one PDF file at once, replacing Path only when the whole file is written.
void SavePdfPages(int count, const TPageAccess& page, const std::string& path);

// Writes all frames of a multi-page image to Path: to a PDF name all at once, else as a TIFF page by
// page (SaveTiffPages on the frames). An image without frames is saved as one page.
void SaveAllPages(TDibGraphic& image, const std::string& path, const TSaveSettings& settings);

}  // namespace lumi

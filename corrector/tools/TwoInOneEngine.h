#pragma once
// The work of the join tool, apart from its dialog: two pages side by side on one page.
//
// Pairing walks the list in order; every entry is read by the class of its own extension:
// - TIFF and PDF: a multi-page file is joined within itself (1 with 2, 3 with 4, ...; a last odd page
//   alone) into its own output; a one-page file is joined with the next entry when that lies in the same
//   folder and is a one-page file of the same format, written to the right file's output; a one-page
//   file without a partner (the last entry, the next one in another folder or of none of the three
//   formats) is written alone.
// - JPEG: a file is joined with the next entry in any folder, a JPEG too, written to the right file's
//   output; without a partner it is written alone.
// - A one-page partner of another format cannot be joined (a joined page has one format): neither file
//   is written and the pair is listed in the result. A multi-page partner is no partner: the one-page
//   file stands alone and the other is joined within itself.
// - Other files are passed over.
// A joined page is (W_L + W_R - t1 - t2) x H_L with the left page's format, palette and resolution: the
// left page without its last t1 columns, then the right page from its column t2 on (below a lower right
// page the canvas is white). A lone page keeps the left part and is white to
// the right edge of a canvas 2 W_L - t1 - t2 wide (2 W_L for JPEG and for the last page of a
// multi-page TIFF). TIFF pages take the new-image compression (Group 4 or PackBits), JPEG quality 80.
//
// Outputs are SaveFolder + the path below SourceFolder, each written whole through a temporary file. A
// pair or file whose output would be one of the run's inputs is skipped and listed. Trims at least as
// wide as a page end the run with ETrimTooWide; read and write errors end it with the image units'
// exceptions; outputs written before stay.

#include <stdexcept>
#include <string>
#include <vector>

#include "corrector/tools/ToolProgress.h"
#include "image/DibGraphic.h"

namespace lumi {

struct TJoinJob {
    std::vector<std::string> Files;
    std::string SourceFolder, SaveFolder;
    int TrimLeft = 0;   // t1: columns cut from the right edge of the left page
    int TrimRight = 0;  // t2: columns cut from the left edge of the right page
};

enum class TJoinCheck { Ok, NoSaveFolder, OutsideSourceFolder };
// Whether the run can write anything: an existing save folder and every entry below the source folder.
TJoinCheck CheckJoinJob(const TJoinJob& job);

// A trim that leaves no column of a page.
class ETrimTooWide : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The joined page of Left and Right on Canvas (which keeps its class).
void PlacePair(TDibGraphic& canvas, const TDibGraphic& left, const TDibGraphic& right, int t1, int t2);
// Left alone on a canvas CanvasWidth wide.
void PlaceLone(TDibGraphic& canvas, const TDibGraphic& left, int canvasWidth, int t1);

// Two neighbouring one-page files of different formats.
struct TJoinMismatch {
    std::string Left, Right;
    bool operator==(const TJoinMismatch&) const = default;
};

struct TJoinResult {
    std::vector<std::string> Written;
    std::vector<std::string> Skipped;
    std::vector<TJoinMismatch> NotJoined;
    bool Stopped = false;
};

class TJoinEngine {
public:
    explicit TJoinEngine(IToolProgress& progress) : progress_(progress) {}
    // Raises std::logic_error when CheckJoinJob fails (the dialog checks first).
    TJoinResult Run(const TJoinJob& job);

private:
    IToolProgress& progress_;
};

}  // namespace lumi

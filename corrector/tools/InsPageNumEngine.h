#pragma once
// The work of the page-number tool, apart from its dialog: the "ipn" setting, the pattern, the size and
// position of the number, and the run that stamps every page of the listed files and saves each file.
//
// - The pattern is plain text: its first "{P}" becomes the number, every other character stays as typed
//   ("100% {P}" and "%s {P}" are no format directives).
// - The point size is the size field (16 when it is no integer) times Trunc(preview XDpi / 30 + 0.5);
//   the character height in pixels is the point size times the screen's dpi / 72, whatever the page's
//   resolution.
// - The anchor is (Trunc(width x X / 100), Trunc(height x Y / 100)); the text's box lies right of, left
//   of or centred on it, and below or above it.
// - A run numbers on across files, from the start entry to the last. Each file is read from its output
//   when that exists, else from the entry, and written whole to its output (the main window's output
//   rule) through a temporary file: a TIFF page by page, each page with the chosen compression (its
//   own for "as the source", and on a page whose format cannot take the chosen one), a PDF at once, a
//   JPEG with the chosen quality. An entry whose output is one of the run's inputs (its own too), or an
//   output already written in this run, is skipped and listed. The tool never writes over its inputs:
//   without an existing save folder nothing is written.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corrector/tools/ToolProgress.h"
#include "image/DibGraphic.h"
#include "platform/TextRasterizer.h"
#include "shared/SaveRules.h"

namespace lumi {

// The dialog's controls as the "ipn" value stores them (texts as typed).
struct TPageNumberSettings {
    std::string FontName = "굴림체";
    std::string Size = "10";
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool Left = false, Center = true, Right = false;
    bool Top = false, Bottom = true;
    std::string XPercent = "50";
    std::string YPercent = "90";
    std::string Pattern = "- {P} -";
    std::string First = "1";
    std::string Step = "1";
    int Start = 0;  // 0 from the first entry, 1 from the current one

    friend bool operator==(const TPageNumberSettings&, const TPageNumberSettings&) = default;
};

// The 17 fields joined by "," ("굴림체,10,U,U,U,U,U,D,U,U,D,50,90,- {P} -,1,1,0" with the defaults).
std::string IpnValue(const TPageNumberSettings& settings);
// Reads a stored value into Settings; an empty value changes nothing. Fields 1 to 13 are counted from
// the front and 15 to 17 from the back, so a pattern with commas (field 14) comes back whole.
void ParseIpn(const std::string& value, TPageNumberSettings& settings);
// The value under "ipn" in the settings store, or nothing; and its writing.
std::optional<std::string> LoadIpn();
void SaveIpn(const std::string& value);

// True when Pattern holds "{P}"; else the operator's message and False.
bool CheckPattern(const std::string& pattern);
// Pattern with its first "{P}" replaced by Number.
std::string PageNumberText(const std::string& pattern, long long number);
// The decimal integer of Text, or Fallback when it is none.
int IntOr(const std::string& text, int fallback);

enum class THorzAlign { Left, Center, Right };
enum class TVertAlign { Top, Bottom };

struct TStampFont {
    std::string Name;
    int PixelHeight = 16;  // the character height (em) in pixels
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

// Draws a line of text into a coverage mask as wide as its advance and as high as its line.
class IStampRenderer {
public:
    virtual ~IStampRenderer() = default;
    virtual TTextMask Render(const TStampFont& font, const std::string& text) const = 0;
};

// The font of the settings for a preview page of PreviewXDpi at a screen of ScreenDpi.
TStampFont StampFontOf(const TPageNumberSettings& settings, int previewXDpi, int screenDpi);
THorzAlign HorzAlignOf(const TPageNumberSettings& settings);
TVertAlign VertAlignOf(const TPageNumberSettings& settings);

struct TStampPlacement {
    int XPercent = 50, YPercent = 50;
    THorzAlign Horz = THorzAlign::Center;
    TVertAlign Vert = TVertAlign::Bottom;
};
TStampPlacement PlacementOf(const TPageNumberSettings& settings);

// The box (right and bottom exclusive) of a text of TextWidth x TextHeight on a page.
TRect StampRect(int pageWidth, int pageHeight, int textWidth, int textHeight, const TStampPlacement& placement);

// Draws Text in black with a transparent background on Page.
void DrawPageNumber(TDibGraphic& page, const std::string& text, const TStampFont& font,
                    const TStampPlacement& placement, const IStampRenderer& renderer);

struct TStampJob {
    std::vector<std::string> Files;  // a snapshot of the list, in list order
    int StartEntry = 0;
    int ListMode = 0;
    std::string SourceFolder, SaveFolder;
    TSaveSettings Save;  // compression F and JPEG quality
    std::string Pattern = "- {P} -";
    long long First = 1, Step = 1;
    TStampFont Font;
    TStampPlacement Placement;
};

struct TStampResult {
    std::vector<std::string> Written;
    std::vector<std::string> Skipped;  // entries left out: their output is another entry's input
    long long NextNumber = 0;
    bool Stopped = false;
};

// Whether the job has a folder to write to (its save folder names an existing folder).
bool HasSaveFolder(const TStampJob& job);

class TStampEngine {
public:
    TStampEngine(IToolProgress& progress, const IStampRenderer& renderer) : progress_(progress), renderer_(renderer) {}
    // Raises std::logic_error when the job has no save folder (the dialog checks first).
    TStampResult Run(const TStampJob& job);

private:
    IToolProgress& progress_;
    const IStampRenderer& renderer_;
};

}  // namespace lumi

/*
 * Saves and restores the page-number tool's settings as one comma-joined "ipn" string, turns the
 * typed fields into a font, a placement and the text of each number, and stamps the listed files.
 * TStampEngine::Run goes through the entries from the start entry and opens each through
 * TPageFile. It draws the running number on every decoded page with DrawPageNumber and writes the
 * page through a PDF writer, a TIFF page writer or the image's own save, into a TSafeFileWriter
 * that is committed only once the whole file is done. The number carries on from file to file and
 * is returned in the result, also when the operator stops. Any std::exception in the loop is
 * raised again through TToolRunPlace, which knows the file and page under way.
 */
#include "corrector/tools/InsPageNumEngine.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "corrector/tools/PageFiles.h"
#include "corrector/tools/RunInputs.h"
#include "corrector/tools/ToolRunError.h"
#include "image/Canvas.h"
#include "image/PdfPageWriter.h"
#include "image/PdfParser.h"
#include "image/TiffGraphic.h"
#include "image/TiffPageWriter.h"
#include "shared/OutputPath.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

// Font, size, nine up/down flags, X, Y, pattern, first, step and start: 2 + 9 + 6 fields, at
// indexes 0 to 16.
constexpr int kIpnFields = 17;
// Bounds of the character height: a size field of "99999" must not ask for a glyph of a million pixels.
constexpr int kMaxPixelHeight = 4000;

// ParseIpn counts a flag as pressed only when its field is exactly "D".
const char* Flag(bool down) { return down ? "D," : "U,"; }

// Keeps empty fields and always gives the commas plus one: "a,,b" gives three fields and "" gives
// one empty field.
std::vector<std::string> SplitAtCommas(const std::string& value) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

}  // namespace

std::string IpnValue(const TPageNumberSettings& s) {
    std::string value = s.FontName + "," + s.Size + ",";
    for (bool down : {s.Bold, s.Italic, s.Underline, s.StrikeOut, s.Left, s.Center, s.Right, s.Top, s.Bottom})
        value += Flag(down);
    return value + s.XPercent + "," + s.YPercent + "," + s.Pattern + "," + s.First + "," + s.Step + "," +
           std::to_string(s.Start);
}

void ParseIpn(const std::string& value, TPageNumberSettings& s) {
    if (value.empty()) return;
    std::vector<std::string> f = SplitAtCommas(value);
    // Example: the pattern "a,b" gives 18 fields. Extra is 1, f[13] becomes "a,b" and f[14] is
    // erased, so first, step and start are back at 14 to 16.
    if (f.size() > kIpnFields) {
        // The pattern is the only free text after the font: it takes every comma beyond the 16th.
        const std::size_t extra = f.size() - kIpnFields;
        for (std::size_t i = 1; i <= extra; ++i) f[13] += "," + f[13 + i];
        f.erase(f.begin() + 14, f.begin() + 14 + static_cast<std::ptrdiff_t>(extra));
    }
    // A shorter value is padded with empty fields: missing flags read as up, missing texts as
    // empty, and Start as 0.
    f.resize(kIpnFields);
    s.FontName = f[0];
    s.Size = f[1];
    bool* const buttons[] = {&s.Bold, &s.Italic, &s.Underline, &s.StrikeOut, &s.Left,
                             &s.Center, &s.Right, &s.Top, &s.Bottom};
    // Fields 2 to 10 in IpnValue's order: Bold, Italic, Underline, StrikeOut, Left, Center, Right,
    // Top, Bottom.
    for (std::size_t i = 0; i < 9; ++i) *buttons[i] = f[2 + i] == "D";
    s.XPercent = f[11];
    s.YPercent = f[12];
    s.Pattern = f[13];
    s.First = f[14];
    s.Step = f[15];
    // Start is the one field kept as a number; a field that is no integer reads 0.
    s.Start = IntOr(f[16], 0);
}

std::optional<std::string> LoadIpn() { return LoadSettingString("ipn"); }

void SaveIpn(const std::string& value) { SaveSettingString("ipn", value); }

bool CheckPattern(const std::string& pattern) {
    // Only the presence of "{P}" is checked here; PageNumberText replaces just the first one.
    if (pattern.find("{P}") != std::string::npos) return true;
    MsgBox("표시문자열에는 {P} 이 반드시 포함되어야 {P} 이 페이지 숫자로 반영됩니다.", mkInfo);
    return false;
}

std::string PageNumberText(const std::string& pattern, long long number) {
    std::string text = pattern;
    const std::size_t at = text.find("{P}");
    // Example: "{P}/{P}" with 3 gives "3/{P}"; a negative number keeps its minus sign.
    if (at != std::string::npos) text.replace(at, 3, std::to_string(number));
    return text;
}

int IntOr(const std::string& text, int fallback) {
    // Leading and trailing blanks are allowed, as the platform's conversion of a typed number allows them.
    std::size_t begin = text.find_first_not_of(' ');
    std::size_t end = text.find_last_not_of(' ');
    // An empty text, or one of spaces only, gives Fallback. Only spaces are trimmed, not tabs.
    if (begin == std::string::npos) return fallback;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    // The '+' is skipped by hand because from_chars takes only '-'. "+12" gives 12 and " 7 " gives
    // 7. "12a" and a value past the int range give Fallback, since the parse must succeed and end
    // at the last non-blank.
    if (*first == '+') ++first;
    int value = 0;
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr == last ? value : fallback;
}

TStampFont StampFontOf(const TPageNumberSettings& s, int previewXDpi, int screenDpi) {
    // Example: size "10" on a 300 dpi preview gives 300 / 30 + 0.5 = 10.5, truncated to 10, so 100
    // points. The product is taken in long long so that a large size field cannot overflow int.
    const long long points = static_cast<long long>(IntOr(s.Size, 16)) * static_cast<long long>(previewXDpi / 30.0 + 0.5);
    TStampFont font;
    font.Name = s.FontName;
    // Rounds to the nearest pixel: 100 points on a 96 dpi screen give (9600 + 36) / 72 = 133. The
    // clamp keeps a zero, negative or huge size drawable.
    font.PixelHeight = static_cast<int>(std::clamp<long long>((points * screenDpi + 36) / 72, 1, kMaxPixelHeight));
    font.Bold = s.Bold;
    font.Italic = s.Italic;
    font.Underline = s.Underline;
    font.StrikeOut = s.StrikeOut;
    return font;
}

THorzAlign HorzAlignOf(const TPageNumberSettings& s) {
    // Right wins over Center and Center over Left; with no button pressed the text is
    // left-aligned.
    return s.Right ? THorzAlign::Right : s.Center ? THorzAlign::Center : THorzAlign::Left;
}

// Any state but Bottom, including no button pressed, counts as Top.
TVertAlign VertAlignOf(const TPageNumberSettings& s) { return s.Bottom ? TVertAlign::Bottom : TVertAlign::Top; }

TStampPlacement PlacementOf(const TPageNumberSettings& s) {
    // A percentage that is no integer falls back to 50, the middle of the page.
    return {IntOr(s.XPercent, 50), IntOr(s.YPercent, 50), HorzAlignOf(s), VertAlignOf(s)};
}

TRect StampRect(int pageWidth, int pageHeight, int textWidth, int textHeight, const TStampPlacement& p) {
    // Example: a page 2480 wide at X 50 anchors at 1240; a centred text 200 wide then spans 1140
    // to 1340. The product is taken in long long so that width times percent cannot overflow.
    int left = static_cast<int>(static_cast<long long>(pageWidth) * p.XPercent / 100);
    if (p.Horz == THorzAlign::Right) left -= textWidth;
    if (p.Horz == THorzAlign::Center) left -= textWidth / 2;
    int top = static_cast<int>(static_cast<long long>(pageHeight) * p.YPercent / 100);
    if (p.Vert == TVertAlign::Bottom) top -= textHeight;
    return {left, top, left + textWidth, top + textHeight};
}

void DrawPageNumber(TDibGraphic& page, const std::string& text, const TStampFont& font,
                    const TStampPlacement& placement, const IStampRenderer& renderer) {
    // A text that renders to no width or height, or an empty page, leaves the page untouched.
    const TTextMask mask = renderer.Render(font, text);
    if (mask.Width <= 0 || mask.Height <= 0 || page.IsEmpty()) return;
    const TRect box = StampRect(page.Width(), page.Height(), mask.Width, mask.Height, placement);
    // The text as dark ink on white, laid on the page keeping the darker of the two.
    TDibGraphic ink;
    // The ink takes the page's resolution. Each mask byte is coverage, so full coverage (255)
    // becomes 0, black, and none becomes 255, white.
    ink.NewImageForOverwrite(mask.Width, mask.Height, pxGray256, nullptr, page.XDpi(), page.YDpi());
    for (int y = 0; y < mask.Height; ++y) {
        std::uint8_t* row = ink.ScanLine(y);
        const std::uint8_t* cover = mask.Coverage.data() + static_cast<std::size_t>(y) * mask.Width;
        for (int x = 0; x < mask.Width; ++x) row[x] = static_cast<std::uint8_t>(255 - cover[x]);
    }
    // SrcAnd ANDs page and ink bit by bit, so the white around the glyphs leaves the page as it
    // was.
    page.Canvas().BitBlt(box.Left, box.Top, mask.Width, mask.Height, ink, 0, 0, TRasterOp::SrcAnd);
}

bool HasSaveFolder(const TStampJob& job) { return DirectoryExists(job.SaveFolder); }

TStampResult TStampEngine::Run(const TStampJob& job) {
    if (!HasSaveFolder(job)) throw std::logic_error("The page-number tool has no save folder to write to");
    TStampResult result;
    const int size = static_cast<int>(job.Files.size());
    // A negative start entry begins at the first entry; one past the end writes nothing and
    // returns NextNumber equal to First.
    const int start = std::clamp(job.StartEntry, 0, size);
    const TRunInputs inputs(job.Files);
    // Keys of outputs committed in this run, so two entries that map to one output are written
    // only once.
    std::set<std::string> written;
    long long number = job.First;
    // One step per remaining entry to begin with; Grow adds the further pages of each file as it
    // is opened.
    progress_.Reset(size - start);
    TToolRunPlace place(size - start);

    try {
        for (int i = start; i < size; ++i) {
            const std::string& entry = job.Files[static_cast<std::size_t>(i)];
            place.StartFile(entry);
            const std::string output = OutputPathOf(entry, job.ListMode, job.SourceFolder, job.SaveFolder);
            const std::string outputKey = TRunInputs::Key(output);
            // A skipped entry still counts as done in progress and place, and its pages take no
            // number.
            if (inputs.Contains(output) || written.count(outputKey)) {
                result.Skipped.push_back(entry);
                progress_.Advance();
                place.FilesDone();
                continue;
            }
            const std::string from = FileExists(output) ? output : entry;
            const std::unique_ptr<TPageFile> pages = TPageFile::Open(from);
            // A file whose extension Open does not take (no TIFF, PDF or JPEG) is passed over:
            // listed neither as written nor as skipped, and it takes no number.
            if (!pages) {
                progress_.Advance();
                place.FilesDone();
                continue;
            }
            const int count = pages->PageCount();
            // The file's first page was counted by Reset: a 5-page file adds 4 steps.
            progress_.Grow(count - 1);

            // The pages go into a temporary file; the output is replaced only by Commit below.
            TSafeFileWriter writer(output);
            std::unique_ptr<TPdfPageWriter> pdf;
            std::unique_ptr<TTiffPageWriter> tiffPages;
            // The output's extension picks the writer. For an output that is neither PDF nor TIFF,
            // each page is saved straight into the stream.
            if (IsPdfFile(output)) pdf = std::make_unique<TPdfPageWriter>(writer.Stream());
            else if (IsTifFile(output)) tiffPages = std::make_unique<TTiffPageWriter>(writer.Stream());
            for (int k = 1; k <= count; ++k) {
                place.StartPage(k, count);
                const std::unique_ptr<TDibGraphic> page = pages->DecodePage(k);
                DrawPageNumber(*page, PageNumberText(job.Pattern, number), job.Font, job.Placement, renderer_);
                // The number runs across files: a 3-page file starting at 1 with step 2 uses 1, 3
                // and 5, and the next file starts at 7.
                number += job.Step;
                if (pdf) {
                    pdf->AddImage(*page);
                } else {
                    // A page of a multi-page TIFF whose format cannot take the chosen compression keeps its own.
                    auto* tiff = dynamic_cast<TTiffGraphic*>(page.get());
                    // PrepareTiffPage gets the page's zero-based index.
                    if (tiff && count > 1) PrepareTiffPage(*tiff, k - 1, job.Save);
                    else PrepareImageForSave(*page, job.Save);
                    if (tiffPages) tiffPages->Add(dynamic_cast<TTiffGraphic&>(*page));  // a TIFF file's page
                    else page->SaveToStream(writer.Stream());
                }
                progress_.Advance();
                // The stop is checked after each page. NextNumber is then the first number not yet
                // used, so a later run can go on from it.
                if (progress_.Stopped()) {
                    result.Stopped = true;
                    result.NextNumber = number;
                    return result;  // the unfinished file is dropped; its earlier output stays
                }
            }
            if (pdf) pdf->Finish();
            if (tiffPages) tiffPages->Finish();
            writer.Commit();
            // Recorded only after Commit, so an entry later in the list with the same output is
            // skipped only once this one is really written.
            written.insert(outputKey);
            result.Written.push_back(output);
            place.FilesDone();
        }
    } catch (const std::exception& e) {
        // ErrorOf builds the run's error from the file and page under way and the files done;
        // outputs committed earlier stay.
        throw place.ErrorOf(e);
    }
    result.NextNumber = number;
    return result;
}

}  // namespace lumi

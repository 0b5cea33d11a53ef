/*
 * Runs single steps of the list on a page. RunStep maps an entry's tag to one step routine, and
 * several routines search the entry's text for a word to pick a variant. Every routine works on
 * the page in place with the shared settings. The transforms and the work buffer are members set
 * up once in the constructor and reused by all steps. The rotate transform's angle changes only
 * for the length of a rotate step and otherwise stays at kRestAngle, which the deskew step also
 * uses.
 */
#include "batch/BatchSteps.h"

#include "correction/BilevelOps.h"
#include "correction/ContentBox.h"
#include "correction/DarkenLighten.h"
#include "correction/Despeckle.h"
#include "correction/LDLibDeskew.h"
#include "correction/PageMargins.h"
#include "image/Canvas.h"

namespace lumi {

namespace {
// The angle the rotate transform holds between rotate steps; the deskew step rotates its sample by
// it.
constexpr double kRestAngle = 270.0;
bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }
}  // namespace

TBatchSteps::TBatchSteps(const TEnvSettings& settings, const std::vector<TRect>& fixedAreas)
    : settings_(settings), fixedAreas_(fixedAreas) {
    GrayTransform.SetFormat(pxRgb24);
    // The deskew sample is turned bilevel without dithering or palette optimisation before the
    // angle is measured.
    BWTransform.Format = pxBilevel;
    BWTransform.OptimizePalette = false;
    BWTransform.Dither = false;
    Deskewer.EdgesCut = true;  // the deskew step measures a sample cut out of the page
    Deskewer.Road = kSampleRoad;
    RotateTransform.Angle = kRestAngle;
}

// A tag that matches none of the cases leaves the page unchanged.
void TBatchSteps::RunStep(const TStepEntry& entry, TDibGraphic& page) {
    switch (StepOfTag(entry.Tag)) {
        // Text containing the word erases everything outside the margin rectangle; any other text
        // crops the page to it.
        case csBorderRemoval: StepBorderRemoval(page, Contains(entry.Text, "지우기")); break;
        case csDeskew: StepDeskew(page); break;
        case csDespeckle: StepDespeckle(page); break;
        case csCenter: StepCenter(page); break;
        case csImageSize: StepImageSize(page, Contains(entry.Text, "확대")); break;
        case csPaperSize: StepPaperSize(page, entry.Text); break;
        case csDarken: StepDarken(page); break;
        case csLighten: StepLighten(page); break;
        case csFitToMargins: StepFitToMargins(page); break;
        case csRotate: StepRotate(page, entry.Text); break;
        case csEraseFixedAreas: StepEraseFixedAreas(page); break;
        case csColorToGray: StepColorToGray(page); break;
    }
}

TRect TBatchSteps::MarginRect(const TDibGraphic& page) const {
    TRect rect;
    MarginsToRect(page, settings_.MarginTop, settings_.MarginBottom, settings_.MarginLeft, settings_.MarginRight, rect);
    return rect;
}

void TBatchSteps::StepBorderRemoval(TDibGraphic& page, bool erase) {
    const TRect rect = MarginRect(page);
    if (erase)
        EraseOutside(page, rect);
    else
        CropToRect(page, rect);
}

void TBatchSteps::StepDeskew(TDibGraphic& page) {
    // The middle third of the page in both directions is the sample.
    const int w = page.Width() / 3;
    const int h = page.Height() / 3;
    // A page narrower or lower than 3 pixels has an empty sample, so it is left unchanged.
    if (w <= 0 || h <= 0) return;
    WorkBuffer.NewImage(w, h, page.ImageFormat(), &page.LogPalette(), page.XDpi(), page.YDpi());
    WorkBuffer.SetXPelsPerMeter(page.XPelsPerMeter());
    WorkBuffer.SetYPelsPerMeter(page.YPelsPerMeter());
    // Copies the centre; for example a 3000x1500 page gives a 1000x500 sample taken from
    // (1000,500).
    WorkBuffer.Canvas().BitBlt(0, 0, w, h, page, w, h);
    if (WorkBuffer.ImageFormat() != pxBilevel) BWTransform.Apply(WorkBuffer);
    // When the hundreds digit of WritingDirection is 2, the sample is rotated by the rest angle
    // before it is measured.
    if (settings_.WritingDirection / 100 == 2) RotateTransform.Apply(WorkBuffer);
    const float angle = static_cast<float>(Deskewer.DetectAngle(WorkBuffer));
    // A measured angle of zero leaves the page untouched.
    if (angle == 0.0f) return;
    if (page.ImageFormat() == pxBilevel) {
        // Bilevel pages are copied into the buffer and rotated back onto the page, with the size
        // option taken from the tens digit of SkewSizeMode.
        WorkBuffer.Assign(&page);
        RotateBWAngleWhite(WorkBuffer, page, settings_.SkewSizeMode / 10 == 2, 15.0, angle);
    } else {
        RotateImage(page, &WorkBuffer, settings_.SkewSizeMode / 10 == 1, angle);  // keeps the page in WorkBuffer
    }
}

void TBatchSteps::StepDespeckle(TDibGraphic& page) {
    Despeckle(page, settings_.SpotWidth, settings_.SpotHeight, settings_.WhiteThreshold, {}, false);
}

void TBatchSteps::StepCenter(TDibGraphic& page) {
    AlignContent(page, &WorkBuffer, static_cast<TContentAlign>(settings_.HorzAlign), settings_.HorzAlignOffset,
                 static_cast<TContentAlign>(settings_.VertAlign), settings_.VertAlignOffset, settings_.CenterHorzLine,
                 settings_.CenterVertLine, settings_.WhiteThreshold);
}

void TBatchSteps::StepImageSize(TDibGraphic& page, bool enlarge) {
    ZoomImage(page, &WorkBuffer, settings_.ScalePercent, enlarge);
}

void TBatchSteps::StepPaperSize(TDibGraphic& page, const std::string& text) {
    // The first preset whose name occurs in the text wins, so the order of kPaperPresets decides
    // between overlapping names.
    for (const TPaperPreset& paper : kPaperPresets)
        if (Contains(text, paper.Name)) {
            SetPaperSize(page, &WorkBuffer, paper.Width, paper.Height, settings_.ScaleToPaper == 1, false);
            return;
        }
    // The custom size is used only when no preset name matched; text with neither leaves the page
    // unchanged.
    if (Contains(text, "사용자"))
        SetPaperSize(page, &WorkBuffer, settings_.PaperWidth, settings_.PaperHeight, settings_.ScaleToPaper == 1,
                     settings_.PaperKind == 60);
}

void TBatchSteps::StepDarken(TDibGraphic& page) {
    // Pages in formats other than bilevel and 24-bit RGB are left unchanged.
    if (page.ImageFormat() == pxBilevel)
        DarkenBW(page, settings_.BoldLevel, {}, false);
    else if (page.ImageFormat() == pxRgb24)
        DarkenRGB(page, settings_.BoldLevel, settings_.WhiteThreshold, {}, false);
}

void TBatchSteps::StepLighten(TDibGraphic& page) {
    if (page.ImageFormat() == pxBilevel)
        LightenBW(page, settings_.BoldLevel, {}, false);
    else if (page.ImageFormat() == pxRgb24)
        LightenRGB(page, settings_.BoldLevel, settings_.WhiteThreshold, {}, false);
}

void TBatchSteps::StepFitToMargins(TDibGraphic& page) {
    TRect content;
    // When no content rectangle is found, the page is left unchanged.
    if (!FitSourceRect(page, settings_.CenterHorzLine, settings_.CenterVertLine, settings_.WhiteThreshold, content))
        return;
    FitToMargins(page, &WorkBuffer, content, MarginRect(page));
}

void TBatchSteps::StepRotate(TDibGraphic& page, const std::string& text) {
    if (Contains(text, "90"))
        RotateTransform.Angle = 90.0;
    else if (Contains(text, "180"))
        RotateTransform.Angle = 180.0;
    else
        RotateTransform.Angle = kRestAngle;
    // The guard restores the rest angle on any exit, even when Apply throws, so later deskew steps
    // keep their rotation.
    struct TRestAngle {
        TRvRotateTransform& t;
        ~TRestAngle() { t.Angle = kRestAngle; }
    } rest{RotateTransform};
    RotateTransform.Apply(page);
}

void TBatchSteps::StepEraseFixedAreas(TDibGraphic& page) {
    TDibCanvas& canvas = page.Canvas();
    // The brush colour is saved and restored, so filling the areas white does not change the page
    // canvas for later drawing.
    const TRgbQuadColor old = canvas.BrushColor;
    canvas.BrushColor = kWhite;
    for (const TRect& area : fixedAreas_) canvas.FillRect(area);
    canvas.BrushColor = old;
}

void TBatchSteps::StepColorToGray(TDibGraphic& page) {
    // Only 24-bit RGB pages are converted; all other formats pass through unchanged.
    if (page.ImageFormat() == pxRgb24) GrayTransform.Apply(page);
}

}  // namespace lumi

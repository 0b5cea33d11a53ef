#include "shared/SaveRules.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "image/Errors.h"
#include "image/Exif.h"
#include "image/JpegGraphic.h"
#include "image/PdfGraphic.h"
#include "image/Stream.h"
#include "image/TiffPageWriter.h"

namespace lumi {

namespace {

constexpr std::uint16_t kMinDpi = 72;
// Below this a JPEG's resolution is taken from its EXIF block where that is larger.
constexpr std::uint16_t kExifDpiBelow = 100;

// Whether Image is an object of the class registered for Path's extension.
bool IsOfPathFormat(const TDibGraphic& image, const std::string& path) {
    const TDibGraphicClass* graphicClass = FindDibGraphicClass(path);
    return graphicClass && std::strcmp(graphicClass->ClassName, image.ClassName()) == 0;
}

// Whether the setting is "as the source" (10) under the program's reading of it.
bool IsAsTheSource(const TSaveSettings& settings) {
    const int code = settings.Rule == TCompressionRule::crDecade ? settings.TiffCompression / 10 * 10
                                                                  : settings.TiffCompression;
    return code == 10;
}

// The compression Source was read with, though a step has rebuilt it since; one never read, its own.
TTiffCompression OriginalCompression(const TTiffGraphic& source) {
    return source.ReadCompression().value_or(source.Compression());
}

// Puts on Image the compression of the setting where Image's format takes it; under "as the source",
// for an unknown setting or one the format refuses, the compression Source was read with, where the
// format takes that; otherwise Image keeps its own. Source is the page Image was made from: Image
// itself unless the caller holds the original apart (Lumidoc's left pane).
void PutCompression(TTiffGraphic& image, const TTiffGraphic& source, const TSaveSettings& settings) {
    const std::optional<TTiffCompression> chosen =
        IsAsTheSource(settings) ? std::nullopt : TiffCompressionOfSetting(settings.TiffCompression, settings.Rule);
    for (const std::optional<TTiffCompression> wanted : {chosen, std::optional(OriginalCompression(source))}) {
        if (wanted && TiffCompressionAllowed(image.ImageFormat(), *wanted)) {
            image.SetCompression(*wanted);
            return;
        }
    }
}

// The number of pages of a file, by the format class of its extension.
int PageCountOf(const std::string& path) {
    const std::unique_ptr<TDibGraphic> graphic = CreateDibGraphicFromFileName(path);
    TFileStream stream(path, TFileMode::fmOpenRead);
    return graphic->ImageCount(stream);
}

}  // namespace

std::optional<TTiffCompression> TiffCompressionOfSetting(int setting, TCompressionRule rule) {
    int code = setting;
    if (rule == TCompressionRule::crDecade) {
        code = setting / 10 * 10;
    }
    switch (code) {
        case 20: return tcGroup3_2D;
        case 30: return tcGroup4;
        case 40: return tcZLib;
        case 50: return tcJpeg;
        case 60: return tcPackbits;
        case 70: return tcLzw;
        default: return std::nullopt;
    }
}

TSaveSettings SaveSettingsOf(const TEnvSettings& settings, TCompressionRule rule, const TDibGraphic* sourcePage) {
    TSaveSettings result;
    result.TiffCompression = settings.TiffCompression;
    result.JpegQuality = settings.JpegQuality;
    result.Rule = rule;
    result.SourcePage = sourcePage;
    return result;
}

void PrepareImageForSave(TDibGraphic& image, const TSaveSettings& settings) {
    if (auto* tiff = dynamic_cast<TTiffGraphic*>(&image)) {
        const auto* source = dynamic_cast<const TTiffGraphic*>(settings.SourcePage);
        PutCompression(*tiff, source ? *source : *tiff, settings);
    }
    // The store checks nothing: keep the quality in the encoder's range rather than let it wrap.
    if (auto* jpeg = dynamic_cast<TJpegGraphic*>(&image))
        jpeg->Quality = static_cast<std::uint8_t>(std::clamp(settings.JpegQuality, 1, 100));
}

void RaiseResolutionFloor(TDibGraphic& image) {
    if (image.XDpi() < kMinDpi) image.SetXDpi(kMinDpi);
    if (image.YDpi() < kMinDpi) image.SetYDpi(kMinDpi);
}

void ApplyExifResolution(TDibGraphic& image, const std::string& inputPath) {
    if (!dynamic_cast<TJpegGraphic*>(&image)) return;
    if (image.XDpi() >= kExifDpiBelow && image.YDpi() >= kExifDpiBelow) return;
    TExif exif;
    exif.ReadFromFile(inputPath);
    if (!exif.Valid) return;
    if (exif.XResolution > image.XDpi()) image.SetXDpi(static_cast<std::uint16_t>(exif.XResolution));
    if (exif.YResolution > image.YDpi()) image.SetYDpi(static_cast<std::uint16_t>(exif.YResolution));
}

void SaveSingleImage(TDibGraphic& image, const std::string& path, const TSaveSettings& settings) {
    if (IsOfPathFormat(image, path)) {
        PrepareImageForSave(image, settings);
        image.SaveToFile(path);
        return;
    }
    const std::unique_ptr<TDibGraphic> copy = CreateDibGraphicFromFileName(path);
    copy->Assign(&image);
    PrepareImageForSave(*copy, settings);
    copy->SaveToFile(path);
}

bool PrepareMultiPageOutput(const std::string& inputPath, const std::string& outputPath) {
    if (outputPath == inputPath) return false;
    if (FileExists(outputPath)) {
        // An output that cannot be read as its format is replaced like one of another page count.
        int outputPages = -1;
        try {
            outputPages = PageCountOf(outputPath);
        } catch (const std::exception&) {
        }
        if (outputPages == PageCountOf(inputPath)) return false;
    }
    TFileStream source(inputPath, TFileMode::fmOpenRead);
    TSafeFileWriter writer(outputPath);
    writer.Stream().CopyFrom(source, 0);
    writer.Commit();
    return true;
}

void PrepareTiffPage(TTiffGraphic& page, int index, const TSaveSettings& settings) {
    const auto* source =
        settings.SourcePages ? dynamic_cast<const TTiffGraphic*>(settings.SourcePages(index)) : nullptr;
    PutCompression(page, source ? *source : page, settings);
}

void StorePage(TDibGraphic& frame, const TDibGraphic& page) {
    auto* tiff = dynamic_cast<TTiffGraphic*>(&frame);
    const std::optional<TTiffCompression> own = tiff ? std::optional(tiff->Compression()) : std::nullopt;
    frame.Assign(&page);
    if (own && TiffCompressionAllowed(tiff->ImageFormat(), *own)) tiff->SetCompression(*own);
}

void SaveTiffPages(int count, const TPageAccess& page, const std::string& path, const TSaveSettings& settings) {
    TSafeFileWriter writer(path);
    TTiffPageWriter pages(writer.Stream());
    for (int i = 0; i < count; ++i) {
        TDibGraphic& source = page(i);
        std::unique_ptr<TTiffGraphic> copy;
        auto* tiff = dynamic_cast<TTiffGraphic*>(&source);
        if (!tiff) {
            copy = std::make_unique<TTiffGraphic>();
            copy->Assign(&source);
            tiff = copy.get();
        }
        PrepareTiffPage(*tiff, i, settings);
        pages.Add(*tiff);
    }
    pages.Finish();
    writer.Commit();
}

void SavePdfPages(int count, const TPageAccess& page, const std::string& path) {
    TPdfGraphic vehicle;
    vehicle.SaveMultiPage(path, count, [&page](void*, int index) -> const TDibGraphic* { return &page(index); },
                          nullptr);
}

void SaveAllPages(TDibGraphic& image, const std::string& path, const TSaveSettings& settings) {
    const int frames = image.GetFrameCount();
    if (frames == 0) {
        SaveSingleImage(image, path, settings);
        return;
    }
    const TPageAccess frame = [&image](int index) -> TDibGraphic& { return image.GetFrame(index + 1); };
    if (!IsPdfFile(path)) {
        SaveTiffPages(frames, frame, path, settings);
    } else if (auto* pdf = dynamic_cast<TPdfGraphic*>(&image)) {
        pdf->SaveAllFramesToFile(path);
    } else {
        SavePdfPages(frames, frame, path);
    }
}

}  // namespace lumi

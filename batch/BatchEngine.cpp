#include "batch/BatchEngine.h"

#include <algorithm>
#include <cstdio>

#include "image/Exif.h"
#include "image/JpegGraphic.h"
#include "platform/BusyCursor.h"
#include "shared/OutputPath.h"
#include "shared/SaveRules.h"

namespace lumi {

namespace {
constexpr int kExifBelow = 100;

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

TBatchEngine::TBatchEngine(const TStepList& steps, IStepRunner& runner, const TEnvSettings& settings,
                           TBatchView& view)
    : steps_(steps), runner_(runner), settings_(settings), view_(view) {}

std::string TBatchEngine::OutputPathOf(const std::string& inputPath, const TOutputRules& rules) {
    return lumi::OutputPathOf(inputPath, rules.ListMode, rules.SourceFolder, rules.SaveFolder);
}

void TBatchEngine::RunSteps(TDibGraphic& page) {
    const int count = steps_.Count();
    for (int i = 0; i < count; ++i) {
        view_.ProcessMessages();
        if (i >= steps_.Count()) break;  // entries removed while messages ran
        const TStepEntry entry = steps_[i];
        runner_.RunStep(entry, page);
    }
}

void TBatchEngine::RunStepsForWatch(TDibGraphic& page) {
    const int count = steps_.Count();
    for (int i = 0; i < count && i < steps_.Count(); ++i) {
        view_.WatchStepStarted();
        const TStepEntry entry = steps_[i];
        if (entry.Tag == StepTag(csColorToGray)) continue;
        runner_.RunStep(entry, page);
    }
}

void TBatchEngine::LoadCurImage(const std::string& path) {
    curImage_ = CreateDibGraphicFromFileName(path);
    curImage_->SetLoadAllFrames(true);
    curImage_->LoadFromFile(path);
}

void TBatchEngine::ShowPage(const std::string& path) {
    std::string label = FileNameOf(path);
    if (curImage_->GetFrameCount() > 0)
        label += " " + std::to_string(curImage_->CurrentFrame()) + "/" + std::to_string(curImage_->GetFrameCount());
    view_.PageStarted(label);
}

void TBatchEngine::CorrectPages(const std::string& path, const TOutputRules& rules, bool forWatch) {
    do {
        ShowPage(path);
        if (forWatch)
            RunStepsForWatch(*curImage_);
        else
            RunSteps(*curImage_);
    } while (!FinishPage(path, rules));
}

bool TBatchEngine::RunBatch(const std::vector<std::string>& files, const TOutputRules& rules) {
    TBusyCursorScope busy;
    Running = true;
    const int count = static_cast<int>(files.size());
    while (NextIndex < count && Running) {
        const std::string& path = files[static_cast<std::size_t>(NextIndex)];
        view_.FileStarted(NextIndex, count);
        curImage_ = CreateDibGraphicFromFileName(path);
        if (!FileExists(path)) {
            curImage_.reset();
            ++NextIndex;
            continue;
        }
        curImage_->SetLoadAllFrames(true);
        curImage_->LoadFromFile(path);
        RaiseResolutionFloor(*curImage_);
        CorrectPages(path, rules, false);
        curImage_.reset();
        ++NextIndex;
        view_.ProcessMessages();
    }
    Running = false;
    if (NextIndex < count) return false;
    NextIndex = 0;
    return true;
}

void TBatchEngine::ProcessWatchedFile(const std::string& path, const TOutputRules& rules) {
    TBusyCursorScope busy;
    LoadCurImage(path);
    CorrectPages(path, rules, true);
    view_.ProcessMessages();
    curImage_.reset();
}

void TBatchEngine::ApplySaveSettings(const std::string& inputPath) {
    PrepareImageForSave(*curImage_, SaveSettingsOf(settings_, TCompressionRule::crDecade));
    // A JPEG that states a low resolution takes the one of its EXIF block when that is larger.
    auto* jpeg = dynamic_cast<TJpegGraphic*>(curImage_.get());
    if (!jpeg || (jpeg->XDpi() >= kExifBelow && jpeg->YDpi() >= kExifBelow)) return;
    TExif exif;
    exif.ReadFromFile(inputPath);
    if (!exif.Valid) return;
    if (exif.XResolution > jpeg->XDpi()) jpeg->SetXDpi(static_cast<std::uint16_t>(exif.XResolution));
    if (exif.YResolution > jpeg->YDpi()) jpeg->SetYDpi(static_cast<std::uint16_t>(exif.YResolution));
}

bool TBatchEngine::FinishPage(const std::string& inputPath, const TOutputRules& rules) {
    view_.ProcessMessages();
    if (!SaveResults) return true;
    ApplySaveSettings(inputPath);
    TDibGraphic& image = *curImage_;
    if (image.GetFrameCount() == 0) {
        image.SaveToFile(OutputPathOf(inputPath, rules));
        return true;
    }
    const int current = image.CurrentFrame();
    image.GetFrame(current).Assign(&image);
    if (current == image.GetFrameCount()) {
        // Every page takes the compression chosen for the file; the whole file goes into a temporary
        // file that replaces the old output only when complete.
        SaveAllPages(image, OutputPathOf(inputPath, rules), SaveSettingsOf(settings_, TCompressionRule::crDecade));
        return true;
    }
    image.SetCurrentFrame(current + 1);
    RaiseResolutionFloor(image);
    return false;
}

}  // namespace lumi

/*
 * Builds a run error's two texts from the same fields: a one-line English message for what(), and
 * the labelled error box text.
 */
#include "corrector/tools/ToolRunError.h"

#include <new>
#include <utility>

namespace lumi {

namespace {

std::string EnglishText(const std::string& file, int page, int done, int total, const std::string& reason) {
    std::string text = reason;
    // E.g. reason "bad header", file a.tif, page 3, 2 of 5 done gives "bad header (file a.tif,
    // page 3); 2 of 5 files done".
    if (!file.empty()) text += " (file " + file + (page > 0 ? ", page " + std::to_string(page) : "") + ")";
    return text + "; " + std::to_string(done) + " of " + std::to_string(total) + " files done";
}

}  // namespace

EToolRunError::EToolRunError(std::string file, int page, int filesDone, int filesTotal, std::string reason)
    : std::runtime_error(EnglishText(file, page, filesDone, filesTotal, reason)),
      File(std::move(file)),
      Page(page),
      FilesDone(filesDone),
      FilesTotal(filesTotal),
      Reason(std::move(reason)) {}

EToolRunError TToolRunPlace::ErrorOf(const std::exception& cause) const {
    // A failed allocation says so in words, as the readers' own refusals do.
    const bool noMemory = dynamic_cast<const std::bad_alloc*>(&cause) != nullptr;
    // Any other exception keeps its own what() as the reason, at the place's current file, page
    // and counts.
    return EToolRunError(file_, page_, done_, total_, noMemory ? "Out of resources" : cause.what());
}

std::string ToolErrorText(const std::string& heading, const EToolRunError& error) {
    std::string text = heading.empty() ? std::string() : heading + "\n\n";
    text += "오류: " + error.Reason;
    if (!error.File.empty()) text += "\n파일: " + error.File;
    // Page 0 stands for a one-page file or no file, so no page line is written.
    if (error.Page > 0) text += "\n페이지: " + std::to_string(error.Page);
    return text + "\n마친 파일: " + std::to_string(error.FilesDone) + " / " + std::to_string(error.FilesTotal);
}

}  // namespace lumi

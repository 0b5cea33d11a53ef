/*
 * Moves through the file list and the pages of multi-page files, loading each entry into the left
 * pane and its output into the right one. GoToFile is the entry point. It holds a program-wide
 * flag so that a nested call returns at once, shows a busy cursor and dispatches on delta. It then
 * updates the pane statuses and tells the host. On any std::exception it empties both panes and
 * reports the file names with the error. Message boxes go through MsgBoxNotBusy so they are shown
 * with a normal cursor.
 */
#include "corrector/Navigation.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "platform/BusyCursor.h"
#include "shared/SaveRules.h"
#include "shared/Utils.h"

namespace lumi {

namespace {

// File-scope so that Busy() can report it, and GoToFile returns at once while it is set.
bool navigating = false;

// Holds the program-wide navigation flag for one GoToFile, released on every path.
class TNavigationFlag {
public:
    TNavigationFlag() { navigating = true; }
    ~TNavigationFlag() { Release(); }
    // Release only writes false, so the early release before the error box and the destructor's
    // later one agree.
    void Release() { navigating = false; }
    TNavigationFlag(const TNavigationFlag&) = delete;
    TNavigationFlag& operator=(const TNavigationFlag&) = delete;
};

// Resumes a pane's drawing when the scope ends.
class TSuspendDrawing {
public:
    explicit TSuspendDrawing(IPane& pane) : pane_(pane) { pane_.SetDrawingSuspended(true); }
    ~TSuspendDrawing() { pane_.SetDrawingSuspended(false); }
    TSuspendDrawing(const TSuspendDrawing&) = delete;
    TSuspendDrawing& operator=(const TSuspendDrawing&) = delete;

private:
    IPane& pane_;
};

}  // namespace

int MsgBoxNotBusy(const std::string& text, int kind) {
    // Busy cursors nest, so every level is ended for the box. TResume's destructor restores the
    // same depth afterwards, also if MsgBox throws.
    const int depth = TBusyCursor::Count();
    for (int i = 0; i < depth; ++i) TBusyCursor::End();
    struct TResume {
        int depth;
        ~TResume() {
            for (int i = 0; i < depth; ++i) TBusyCursor::Begin();
        }
    } resume{depth};
    return MsgBox(text, kind);
}

std::string StatusText(const TDibGraphic& graphic, const std::string& fileName, int x, int y,
                       const TStatusCounters& counters) {
    // Millimetres truncated, from pixels per metre; X x 1000 stays well inside 64 bits.
    const auto mm = [](long long pixels, int perMetre) {
        // 2480 pixels at 11811 per metre gives 2480000 / 11811 = 209 mm. A resolution below 1
        // gives 0 instead of dividing by zero.
        return perMetre >= 1 ? static_cast<int>(pixels * 1000 / perMetre) : 0;
    };
    const int px = graphic.XPelsPerMeter();
    const int py = graphic.YPelsPerMeter();
    const std::string format = "(X:%d Y:%d)mm (X:%d Y:%d)px %s(%d/%d, %d/%d) 크기: %d x %d";
    const std::string name = ExtractFileName(fileName);
    // The buffer holds the format, the name and 160 bytes for the numbers; snprintf truncates
    // rather than overruns if that is exceeded.
    std::vector<char> text(format.size() + name.size() + 160);
    std::snprintf(text.data(), text.size(), format.c_str(), mm(x, px), mm(y, py), x, y, name.c_str(), counters.Page,
                  counters.Pages, counters.Entry, counters.Entries, mm(graphic.Width(), px), mm(graphic.Height(), py));
    return text.data();
}

TNavigator::TNavigator(TFileList& list, IPane& left, IPane& right, INavigationHost& host)
    : list_(list), left_(left), right_(right), host_(host) {}

bool TNavigator::Busy() { return navigating; }

std::string TNavigator::OutputPathOf(const std::string& inputPath) const {
    return lumi::OutputPathOf(inputPath, list_.Mode());
}

std::optional<std::string> TNavigator::ListedFileAt(const std::string& output, const std::string& inputPath) {
    return listedNames_.OtherListedFileAt(output, inputPath, [this] { return list_.Paths(); });
}

std::string TNavigator::ShowStatus(const TDibGraphic& graphic, std::string fileName, int x, int y) const {
    if (fileName.empty() && list_.Current() >= 0) fileName = list_.CurrentPath();
    TStatusCounters counters;
    // The page counters are left unset for single-page files (PageCount 0).
    if (left_.PageCount() > 0) {
        counters.Page = left_.PageIndex();
        counters.Pages = left_.PageCount();
    }
    // A current index of -1 shows as 0 of Count.
    counters.Entry = list_.Current() + 1;
    counters.Entries = list_.Count();
    return StatusText(graphic, fileName, x, y, counters);
}

bool TNavigator::AtFileBoundary(int delta) const {
    // A single-page file is always at its boundary, so -1 and 1 move to another entry.
    if (left_.PageCount() == 0) return true;
    // Pages are numbered from 1: with 4 pages, delta 1 is at the boundary on page 4.
    if (delta == 1) return left_.PageIndex() == left_.PageCount();
    if (delta == -1) return left_.PageIndex() == 1;
    return false;
}

void TNavigator::StepPages(int delta) {
    const int page = left_.PageIndex() + delta;
    if (page < 1 || page > left_.PageCount()) return;
    left_.SetPageIndex(page);
    // The right pane follows only when its output has that page. With the left pane on page 5 and
    // a right pane of 3 pages, the right pane stays where it was.
    if (page <= right_.PageCount()) right_.SetPageIndex(page);
}

void TNavigator::LoadCurrentEntry() {
    name_ = list_.CurrentPath();
    // Cleared first so that a throwing load leaves no entry marked as loaded; it is set only at
    // the end.
    loadedEntry_.clear();
    if (!FileExists(name_)) {
        left_.Clear();
        right_.Clear();
        return;
    }
    left_.LoadFile(name_);
    outputPath_ = OutputPathOf(name_);
    // A multi-page output is edited in place page by page, so it starts as a copy of its source; never
    // over another listed file, whose pages it would replace (the save then says so).
    if (left_.PageCount() > 0 && !ListedFileAt(outputPath_, name_)) PrepareMultiPageOutput(name_, outputPath_);
    if (FileExists(outputPath_))
        right_.LoadFile(outputPath_);
    else
        right_.Clear();
    loadedEntry_ = name_;
}

void TNavigator::ShowStatuses() {
    if (!left_.IsEmpty()) {
        RaiseResolutionFloor(left_.Graphic());
        host_.ShowPaneStatus(kLeftPane, ShowStatus(left_.Graphic(), name_, 0, 0));
    } else {
        host_.ShowPaneStatus(kLeftPane, "");
    }
    if (!right_.IsEmpty()) {
        RaiseResolutionFloor(right_.Graphic());
        host_.ShowPaneStatus(kRightPane, ShowStatus(right_.Graphic(), outputPath_, 0, 0));
    } else {
        host_.ShowPaneStatus(kRightPane, "");
    }
}

void TNavigator::EmptyPanesAfterFailure() {
    loadedEntry_.clear();
    left_.Clear();
    right_.Clear();
    const TDibGraphic none;
    host_.ShowPaneStatus(kLeftPane, ShowStatus(none, name_, 0, 0));
    // While no output path is known, the right status names the source.
    host_.ShowPaneStatus(kRightPane, ShowStatus(none, outputPath_.empty() ? name_ : outputPath_, 0, 0));
    host_.PagesChanged();
}

void TNavigator::GoToFile(int delta) {
    if (navigating) return;
    TNavigationFlag flag;
    host_.DropSelectionAndUndo();
    if (list_.IsEmpty()) {
        loadedEntry_.clear();
        host_.ListEmptied();
        left_.Clear();
        right_.Clear();
        host_.ShowPaneStatus(kLeftPane, "");
        host_.ShowPaneStatus(kRightPane, "");
        return;
    }
    if (list_.Current() < 0) list_.SetCurrent(0);
    name_ = list_.CurrentPath();
    outputPath_.clear();
    std::string error;
    try {
        TBusyCursorScope busy;
        switch (delta) {
            case -9:
                list_.SetCurrent(0);
                LoadCurrentEntry();
                break;
            case -1:
                if (!AtFileBoundary(-1)) {
                    StepPages(-1);
                } else if (list_.Current() == 0) {
                    MsgBoxNotBusy("처음 이미지입니다.", mkInfo);
                    return;
                } else {
                    list_.SetCurrent(list_.Current() - 1);
                    {
                        TSuspendDrawing leftSuspended(left_);
                        TSuspendDrawing rightSuspended(right_);
                        LoadCurrentEntry();
                    }
                    // The previous entry is entered from its end.
                    if (left_.PageCount() > 0) left_.SetPageIndex(left_.PageCount());
                    if (right_.PageCount() > 0) right_.SetPageIndex(right_.PageCount());
                }
                break;
            case 0:
                // Delta 0 refreshes. A multi-page file that is still shown keeps its page through
                // StepPages(0); anything else reloads.
                if (left_.PageCount() > 0 && left_.FileName() == name_)
                    StepPages(0);
                else
                    LoadCurrentEntry();
                break;
            case 1:
                if (!AtFileBoundary(1)) {
                    StepPages(1);
                } else if (list_.Current() < list_.Count() - 1) {
                    list_.SetCurrent(list_.Current() + 1);
                    LoadCurrentEntry();
                } else {
                    MsgBoxNotBusy("마지막 이미지입니다.", mkInfo);
                    // At the last entry the message is shown, then the view is refreshed as for
                    // delta 0, without the file-name check.
                    if (left_.PageCount() > 0)
                        StepPages(0);
                    else
                        LoadCurrentEntry();
                }
                break;
            case 9:
                list_.SetCurrent(list_.Count() - 1);
                LoadCurrentEntry();
                break;
            case 10:
                LoadCurrentEntry();
                break;
            default:
                break;
        }
        ShowStatuses();
        host_.PagesChanged();
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The error is handled after the try block, so the busy cursor scope has already ended.
    if (error.empty()) return;
    EmptyPanesAfterFailure();
    // Shown with the navigation ended: the flag is free and the cursor normal again.
    flag.Release();
    MsgBoxNotBusy("파일 열기중 문제가 발생했습니다. 아래 파일을 확인하세요.\n\n" + name_ + "\n" + outputPath_ + "\n\n" + error,
                  mkError);
}

}  // namespace lumi

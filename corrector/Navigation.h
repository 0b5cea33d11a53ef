#pragma once
// TNavigator: GoToFile, the one routine that moves through the file list and the pages of multi-page
// files and loads the current entry (the source into the left pane, its output into the right one),
// and ShowStatus, the status text of a pane. It works on the list model and two IPane objects and
// reaches the window only through INavigationHost, so tests drive it without a window.
//
// GoToFile(Delta): -9 first entry, -1 previous page or entry, 0 show the current entry (reload when
// needed), +1 next page or entry, +9 last entry, +10 load the current entry; any other value loads
// nothing but refreshes the status texts. Moving before the first page of the first entry shows
// "처음 이미지입니다.", past the last page of the last entry "마지막 이미지입니다.". A navigation asked
// for while one runs (a key handled while a file loads) does nothing. A load that fails (an unreadable
// file, a save folder that went away) shows "파일 열기중 문제가 발생했습니다. 아래 파일을 확인하세요."
// with the source and output paths and the reason; both panes are emptied first and both status lines
// name the entry that failed, so no pane goes on showing a page of the entry before. An empty list
// empties both panes and both status lines.
//
// Output files of multi-page sources: before the first page is shown, the output is made a copy of the
// source when it is missing or holds another number of pages (never onto the source itself, nor onto
// another listed file: see ListedFileAt). Only a source of more than one page does this, so viewing a
// single-page entry never replaces an output, and every copy goes through a temporary file that
// replaces the target only when complete.

#include <functional>
#include <optional>
#include <string>

#include "corrector/FileList.h"
#include "corrector/Pane.h"
#include "shared/ListedFiles.h"

namespace lumi {

// The window as navigation sees it.
class INavigationHost {
public:
    virtual ~INavigationHost() = default;
    // Before every navigation: the selected fixed area is forgotten, the active pane's kept regions and
    // open polygon are dropped and the undo copy is emptied.
    virtual void DropSelectionAndUndo() = 0;
    // The status line of a pane (10 left, 20 right).
    virtual void ShowPaneStatus(int pane, const std::string& text) = 0;
    // After each navigation: the open full-screen editors take the active page.
    virtual void PagesChanged() {}
    // After the list became empty: the editors' views are emptied.
    virtual void ListEmptied() {}
};

constexpr int kLeftPane = 10;
constexpr int kRightPane = 20;

// "(X:%d Y:%d)mm (X:%d Y:%d)px %s(%d/%d, %d/%d) 크기: %d x %d": the position and size in millimetres
// (truncated, 0 without a resolution) and pixels, FileName's file name part, the page and entry counters.
struct TStatusCounters {
    int Page = 1;
    int Pages = 1;
    int Entry = 0;
    int Entries = 0;
};
std::string StatusText(const TDibGraphic& graphic, const std::string& fileName, int x, int y,
                       const TStatusCounters& counters);

// MsgBox shown with the busy cursor paused (the operator must see a normal cursor over the box).
int MsgBoxNotBusy(const std::string& text, int kind);

class TNavigator {
public:
    TNavigator(TFileList& list, IPane& left, IPane& right, INavigationHost& host);

    void GoToFile(int delta);
    // True while GoToFile runs (one flag for the whole program).
    static bool Busy();

    // The entry whose files the panes hold the pages of: set when its load completes, empty before the
    // first load, after a load that failed and once the list is empty. A page is saved only under it.
    const std::string& LoadedEntry() const { return loadedEntry_; }

    // The output path of an entry by the list mode, SourceFolder and SaveFolder.
    std::string OutputPathOf(const std::string& inputPath) const;
    // The listed entry, other than InputPath's own file, that Output names now (a save in place goes
    // on); none when writing Output loses no listed file's page. Every write of an entry's output asks
    // this first, on the disk as it is then (shared/ListedFiles.h).
    std::optional<std::string> ListedFileAt(const std::string& output, const std::string& inputPath);

    // ShowStatus: the status text of Graphic for the cursor at X, Y; an empty FileName stands for the
    // current entry. Pages are counted on the left pane.
    std::string ShowStatus(const TDibGraphic& graphic, std::string fileName, int x, int y) const;

private:
    TFileList& list_;
    IPane& left_;
    IPane& right_;
    INavigationHost& host_;
    std::string name_;
    std::string outputPath_;
    std::string loadedEntry_;
    TListedNames listedNames_;

    bool AtFileBoundary(int delta) const;
    void StepPages(int delta);
    void LoadCurrentEntry();
    void ShowStatuses();
    void EmptyPanesAfterFailure();
};

}  // namespace lumi

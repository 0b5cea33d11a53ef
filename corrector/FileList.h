#pragma once
// TFileList: the main window's list of image files, apart from the list widget that shows it.
//
// Entries are full paths kept in order without regard to case (duplicates allowed), each with a check
// mark; at most one entry is current. The list mode says how the list was filled and decides which add
// commands are open: all in lmNone, only "add files" in lmFiles, none in lmFolder. Only emptying the
// list by a removal goes back to lmNone (ResetList, which also empties SaveFolder).

#include <functional>
#include <string>
#include <vector>

#include "shared/OutputPath.h"

namespace lumi {

class TFileList {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    const std::string& Path(int index) const { return entries_.at(index).Path; }
    bool Checked(int index) const { return entries_.at(index).Checked; }
    void SetChecked(int index, bool checked);

    // The current entry, -1 when none.
    int Current() const { return current_; }
    void SetCurrent(int index);
    const std::string& CurrentPath() const { return Path(current_); }
    // Every entry's path, in list order.
    std::vector<std::string> Paths() const;

    // Inserts each path at its place in the order (after equal ones); the current entry stays current.
    void Add(const std::vector<std::string>& paths);

    // Removals; entries go from the last to the first. The current entry stays current while it stays
    // in the list, else none is current. A removal that empties the list resets it (ResetList).
    void RemoveCurrent();
    void RemoveChecked();
    void RemoveOddPositions();   // first, third, ... (counted from 1)
    void RemoveEvenPositions();  // second, fourth, ...
    void RemoveAll();

    // 0 unchecks every entry, 1 checks every entry, 9 checks exactly the entries in the current entry's
    // folder (the path up to and including its last "/"; sub-folders do not count). Others do nothing.
    void CheckEntries(int mode);

    TListMode Mode() const { return mode_; }
    void SetMode(TListMode mode);
    bool AddFilesEnabled() const { return mode_ != lmFolder; }
    bool AddFolderEnabled() const { return mode_ == lmNone; }
    // SaveFolder = "", list mode lmNone (the add commands open again); SourceFolder is kept.
    void ResetList();

    // Told after every change of the entries, their checks, the current entry or the mode.
    std::function<void()> OnChange;

private:
    struct TEntry {
        std::string Path;
        bool Checked = false;
    };
    std::vector<TEntry> entries_;
    int current_ = -1;
    TListMode mode_ = lmNone;

    void RemoveWhere(const std::function<bool(int index)>& remove);
    void Changed();
};

// Whether A sorts before B in the list: by full path, without regard to case.
bool PathLessNoCase(const std::string& a, const std::string& b);

}  // namespace lumi

/*
 * Keeps the entries sorted without regard to case, tracks the current index and the list mode, and
 * calls OnChange once at the end of each public change. Add inserts by binary search and shifts
 * the current index past inserts before it. Every removal goes through RemoveWhere, which walks
 * from the end so the indices still to be tested stay valid.
 */
#include "corrector/FileList.h"

#include <QString>
#include <algorithm>

#include "shared/Utils.h"

namespace lumi {

bool PathLessNoCase(const std::string& a, const std::string& b) {
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
}

void TFileList::Changed() {
    if (OnChange) OnChange();
}

void TFileList::SetChecked(int index, bool checked) {
    entries_.at(index).Checked = checked;
    Changed();
}

void TFileList::SetCurrent(int index) {
    // An index out of range, such as -1 or Count(), leaves no entry current.
    current_ = index >= 0 && index < Count() ? index : -1;
    Changed();
}

std::vector<std::string> TFileList::Paths() const {
    std::vector<std::string> paths;
    paths.reserve(entries_.size());
    for (const TEntry& entry : entries_) paths.push_back(entry.Path);
    return paths;
}

void TFileList::Add(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // upper_bound places a new path after any equal ones: adding "b" to [a, B, c] gives index
        // 2, so a current index of 2 becomes 3.
        const auto at = std::upper_bound(entries_.begin(), entries_.end(), path,
                                         [](const std::string& p, const TEntry& e) { return PathLessNoCase(p, e.Path); });
        const int index = static_cast<int>(at - entries_.begin());
        entries_.insert(at, TEntry{path, false});
        if (current_ >= index) ++current_;
    }
    Changed();
}

void TFileList::RemoveWhere(const std::function<bool(int index)>& remove) {
    const int count = Count();
    int current = current_;
    for (int i = count - 1; i >= 0; --i) {
        if (!remove(i)) continue;
        entries_.erase(entries_.begin() + i);
        // The current index follows each removal. With current 3, removing index 1 gives 2;
        // removing index 3 itself gives -1, and it stays -1.
        if (current == i)
            current = -1;
        else if (current > i)
            --current;
    }
    current_ = current;
    if (entries_.empty()) ResetList();
    Changed();
}

void TFileList::RemoveCurrent() {
    if (current_ < 0) return;
    const int current = current_;
    RemoveWhere([current](int i) { return i == current; });
}

void TFileList::RemoveChecked() {
    RemoveWhere([this](int i) { return entries_[i].Checked; });
}

void TFileList::RemoveOddPositions() {
    RemoveWhere([](int i) { return i % 2 == 0; });
}

void TFileList::RemoveEvenPositions() {
    RemoveWhere([](int i) { return i % 2 == 1; });
}

void TFileList::RemoveAll() {
    RemoveWhere([](int) { return true; });
}

void TFileList::CheckEntries(int mode) {
    switch (mode) {
        case 0:
        case 1:
            for (TEntry& e : entries_) e.Checked = mode == 1;
            break;
        case 9: {
            if (current_ < 0) return;
            // rfind gives npos for a path without "/", and npos + 1 wraps to 0, so such paths give
            // an empty folder and match each other.
            const auto folderOf = [](const std::string& path) { return path.substr(0, path.rfind('/') + 1); };
            const std::string folder = folderOf(CurrentPath());
            for (TEntry& e : entries_) e.Checked = folderOf(e.Path) == folder;
            break;
        }
        default: return;
    }
    Changed();
}

void TFileList::SetMode(TListMode mode) {
    mode_ = mode;
    Changed();
}

void TFileList::ResetList() {
    SaveFolder.clear();
    mode_ = lmNone;
}

}  // namespace lumi

#pragma once
// Where a page tool's run stopped, so that among hundreds of files the operator finds the one that
// ended it: the file (and its page) under way, how many of the run's files were done, and the reader's
// or writer's own reason.
//
// An engine follows its run with a TToolRunPlace (the file and page it starts, each file it finishes)
// and turns any error of the run into EToolRunError at that place; the dialogs show ToolErrorText.

#include <stdexcept>
#include <string>

namespace lumi {

class EToolRunError : public std::runtime_error {
public:
    EToolRunError(std::string file, int page, int filesDone, int filesTotal, std::string reason);
    const std::string File;    // the file under way; empty when the error came between files
    const int Page;            // its page (from 1) when it has several, else 0
    const int FilesDone;       // the run's files finished before it
    const int FilesTotal;      // the run's files
    const std::string Reason;  // the error's own message
};

class TToolRunPlace {
public:
    explicit TToolRunPlace(int filesTotal) : total_(filesTotal) {}
    void StartFile(const std::string& path) {
        file_ = path;
        page_ = 0;
    }
    // Page Index of a file of Count pages (a one-page file names no page).
    void StartPage(int index, int count) { page_ = count > 1 ? index : 0; }
    // Count files finished (or passed over); the next error names no file until one is started.
    void FilesDone(int count = 1) {
        done_ += count;
        file_.clear();
        page_ = 0;
    }
    // The error of the run at this place, for Cause; a failed allocation's reason is "Out of resources".
    EToolRunError ErrorOf(const std::exception& cause) const;

private:
    int total_;
    int done_ = 0;
    std::string file_;
    int page_ = 0;
};

// The text of the error box: Heading (when not empty) and an empty line, then the reason, the file,
// the page and the files done, one a line.
std::string ToolErrorText(const std::string& heading, const EToolRunError& error);

}  // namespace lumi

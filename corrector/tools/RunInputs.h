#pragma once
// The inputs of one run of a page tool, so that no output of the run lands on one of them.

#include <set>
#include <string>
#include <vector>

#include "shared/ListedFiles.h"

namespace lumi {

class TRunInputs {
public:
    explicit TRunInputs(const std::vector<std::string>& files);
    // Whether Path names one of the inputs: by its spelling (links and "." or ".." steps resolved), and
    // where it names a file now, by that file's identity (a hard link to an input is one too).
    bool Contains(const std::string& path) const;
    // One spelling per file: links resolved where the file exists, "." and ".." steps removed.
    static std::string Key(const std::string& path);

private:
    std::vector<std::string> files_;
    std::set<std::string> keys_;
    mutable TListedNames names_;  // what each input held when first looked at
};

// Shows Text followed by one name a line (a warning to the operator); nothing when Names is empty.
void WarnSkipped(const std::string& text, const std::vector<std::string>& names);

}  // namespace lumi

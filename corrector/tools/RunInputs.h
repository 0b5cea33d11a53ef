#pragma once
// The inputs of one run of a page tool, so that no output of the run lands on one of them.

#include <set>
#include <string>
#include <vector>

namespace lumi {

class TRunInputs {
public:
    explicit TRunInputs(const std::vector<std::string>& files);
    // Whether Path names one of the inputs (links and "." or ".." steps resolved).
    bool Contains(const std::string& path) const { return keys_.count(Key(path)) != 0; }
    // One spelling per file: links resolved where the file exists, "." and ".." steps removed.
    static std::string Key(const std::string& path);

private:
    std::set<std::string> keys_;
};

// Shows Text followed by one name a line (a warning to the operator); nothing when Names is empty.
void WarnSkipped(const std::string& text, const std::vector<std::string>& names);

}  // namespace lumi

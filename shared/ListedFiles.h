#pragma once
// The one rule of both programs on where a page may be written: never over another listed file. A
// listed file is an original still to be corrected (or one that failed, or an earlier output that a
// folder scan listed with the originals): writing another page over it loses its page. The rule is
// judged on the disk as it is when the output is chosen, by file identity (device and inode), so a
// hard link, a symbolic link, a path through a linked folder and another spelling of the same path
// ("s/./p.tif", "s/0/../p.tif") are all caught. The page's own file is never "another" listed file: a
// save in place, or onto any name of the input itself, goes on.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/Utils.h"

namespace lumi {

// The listed files, looked at only when an output names an existing file other than the input.
using TFileSource = std::function<std::vector<std::string>()>;

// The listed files, to tell which of them a file about to be written over is. What a listed name held
// when first looked at (its identity and the place it resolved to) only picks the names to look at
// again; each answer is judged on the disk as it is when asked, so a listed file replaced since (a new
// file under its name, a hard link to it) is known by what its name holds now. Only a link on a listed
// name changed to point elsewhere after it was first looked at goes unseen.
class TListedNames {
public:
    // The listed name, other than Input's own file, that names the file Output names now; none when
    // Output names no file yet, names Input's own file (in place, or through a link or another
    // spelling), or no listed name names it. Listed is called only when Output names a file that is not
    // Input's.
    std::optional<std::string> OtherListedFileAt(const std::string& output, const std::string& input,
                                                 const TFileSource& listed);

    // The name among Listed, other than Except, that names the file Output names now; none when no
    // listed name does. A name is looked at again when it was first seen naming that file or resolving
    // to Output's place, or when that file has more than one name.
    std::optional<std::string> NameOf(const std::string& output, const std::vector<std::string>& listed,
                                      const std::string& except);
    void Clear() { seen_.clear(); }

private:
    struct TSeen {
        std::optional<TFileId> Id;
        std::string Place;
    };
    std::unordered_map<std::string, TSeen> seen_;
};

}  // namespace lumi

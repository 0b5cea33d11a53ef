#pragma once
// The pages of a multi-page TIFF written one after another through one library handle: each page's
// directory is written and linked after the one before it, so a file of N pages costs N page writes.
// (TTiffGraphic::AppendToStream, which adds one page to a finished file, walks every directory before
// it: building a file that way costs the square of its pages.)

#include <optional>

#include "image/TiffClient.h"

namespace lumi {

class TTiffGraphic;

class TTiffPageWriter {
public:
    // Pages go after those of the TIFF in Stream (counted from its position 0), whose directories the
    // first page walks (a chain that loops is refused: TTiffClient::CheckAppendable); into an empty
    // stream, a new TIFF. The stream is opened by the first page:
    // a writer given no page leaves it as it was.
    explicit TTiffPageWriter(TStream& stream) : stream_(stream) {}

    // Writes Page as the next page, with its compression and rows per strip (TTiffGraphic::WritePage).
    void Add(TTiffGraphic& page);
    // A page the caller writes itself: its tags and strips go to Client, then EndPage writes its directory
    // and starts the next.
    TTiffClient& Client();
    void EndPage() { Client().WriteDirectory(); }
    // Flushes and closes, raising as TTiffClient::Close when that fails. Without it the destructor
    // closes without checking.
    void Finish();

private:
    TStream& stream_;
    std::optional<TTiffClient> client_;
};

}  // namespace lumi

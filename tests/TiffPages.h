#pragma once
// A multi-page TIFF file for a test or benchmark, written page by page.

#include <functional>
#include <string>

#include "image/Stream.h"
#include "image/TiffGraphic.h"

namespace lumi::test {

// Writes Count pages to Path, page I (from 0) as Draw leaves a fresh TTiffGraphic: the first page saved,
// the others appended.
inline void WriteTiffPages(const std::string& path, int count, const std::function<void(int, TTiffGraphic&)>& draw) {
    TSafeFileWriter writer(path);
    for (int i = 0; i < count; ++i) {
        TTiffGraphic page;
        draw(i, page);
        writer.Stream().SetPosition(0);
        if (i == 0)
            page.SaveToStream(writer.Stream());
        else
            page.AppendToStream(writer.Stream());
    }
    writer.Commit();
}

}  // namespace lumi::test

// libFuzzer target: the PDF structure reader and the page loader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "image/PdfGraphic.h"

using namespace lumi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream(data, size);
    try {
        TPDFParser parser;
        if (parser.Parse(stream)) {
            for (int i = 0; i < parser.PageCount() && i < 16; ++i) {
                TPdfPageInfo info;
                if (parser.ReadPageInfo(i) && parser.GetPageInfo(i, info)) {
                    const std::size_t end = *info.Data + static_cast<std::size_t>(info.Length);
                    if (end > parser.Buffer().size()) __builtin_trap();
                }
            }
            parser.Parse(stream);
        }
    } catch (const std::exception&) {
    }
    // The page loader, on the first pages, with images capped so that a run stays quick.
    TPdfGraphic pdf;
    try {
        const int count = pdf.ImageCount(stream);
        for (int page = 1; page <= count && page <= 3; ++page) {
            try {
                TPDFParser probe;
                TPdfPageInfo info;
                if (!probe.Parse(stream) || !probe.ReadPageInfo(page - 1) || !probe.GetPageInfo(page - 1, info) ||
                    static_cast<long long>(info.Width) * info.Height > 4'000'000)
                    continue;
                pdf.LoadImage(stream, page);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}

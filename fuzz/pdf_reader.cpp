// libFuzzer target: the PDF structure reader and the page loader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "FuzzLimits.h"
#include "image/PdfGraphic.h"

using namespace lumi;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    lumi::fuzz::AddMemoryLimits(argc, argv);
    return 0;
}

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
    // Every page at once, as the batch program loads a file, whatever sizes the pages claim.
    TPdfGraphic pdf;
    pdf.MaxLoadedPagesBytes = lumi::fuzz::kMaxLoadedPagesBytes;
    pdf.SetLoadAllFrames(true);
    try {
        stream.SetPosition(0);
        pdf.LoadFromStream(stream);
    } catch (const std::exception&) {
    }
    return 0;
}

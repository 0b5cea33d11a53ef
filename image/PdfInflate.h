#pragma once
// The zlib inflate stream of a Flate-coded PDF stream, ended when the object goes.

#include <zlib.h>

#include "image/PdfParser.h"

namespace lumi {

class TPdfInflater {
public:
    // EPdfError when zlib cannot start the stream.
    TPdfInflater() {
        if (inflateInit(&z_) != Z_OK) throw EPdfError("Flate decoder could not start");
    }
    ~TPdfInflater() { inflateEnd(&z_); }
    TPdfInflater(const TPdfInflater&) = delete;
    TPdfInflater& operator=(const TPdfInflater&) = delete;

    z_stream& Stream() { return z_; }

private:
    z_stream z_{};
};

}  // namespace lumi

/*
 * Writes pages in turn through one TTiffClient, opened on first use (new for an empty stream,
 * appending otherwise) and closed by Finish.
 */
#include "image/TiffPageWriter.h"

#include "image/TiffGraphic.h"

namespace lumi {

TTiffClient& TTiffPageWriter::Client() {
    if (!client_)
        client_.emplace(stream_, stream_.Size() == 0 ? TTiffClient::TMode::tmWrite : TTiffClient::TMode::tmAppend);
    return *client_;
}

void TTiffPageWriter::Add(TTiffGraphic& page) { page.WritePage(Client()); }

void TTiffPageWriter::Finish() {
    if (client_) client_->Close();
}

}  // namespace lumi

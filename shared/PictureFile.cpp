/*
 * Decodes a picture file with QImageReader and hands its pixels to LoadFromQImage, reporting
 * progress between the steps.
 */
#include "shared/PictureFile.h"

#include <QImage>
#include <QImageReader>
#include <filesystem>

#include "image/Errors.h"
#include "shared/DibClipboard.h"

namespace lumi {

void LoadPictureFile(TDibGraphic& dest, const std::string& fileName, const TVadodovaProgressEvent& progress) {
    // Each ReportProgress call is given the value the previous one returned, so the steps chain.
    std::uint8_t last = ReportProgress(progress, &dest, 0, 0, 100, 255);
    QImageReader reader(QString::fromStdString(fileName));
    // Only an unknown format is told apart; every other reader error becomes EInvalidGraphic.
    if (!reader.canRead()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            throw EVadodovaError(Format("Graphic files of %s format are not supported or not registered",
                                        std::filesystem::path(fileName).extension().string()));
        throw EInvalidGraphic(reader.errorString().toStdString());
    }
    last = ReportProgress(progress, &dest, 25, 0, 100, last);
    const QImage picture = reader.read();
    // A null image means decoding failed after the format was recognised.
    if (picture.isNull()) throw EInvalidGraphic(reader.errorString().toStdString());
    last = ReportProgress(progress, &dest, 90, 0, 100, last);
    LoadFromQImage(dest, picture);
    ReportProgress(progress, &dest, 100, 0, 100, last);
}

}  // namespace lumi

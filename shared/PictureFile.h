#pragma once
// Picture files of the formats that no reader of the format registry takes (PNG, BMP, GIF and whatever
// else Qt's image reader knows), read as one page: the file is decoded by QImageReader and its pixels are
// taken as a clipboard picture is (LoadFromQImage, DibClipboard.h): 1 bit with its two colours, the
// darker at index 0 (a PNG of grey 0 black and 1 white comes from Qt with white at 0), 8 bit
// with its colour table or grey ramp, everything else true colour laid on white. Of a file with several
// pictures (an animated GIF) only the first is read.

#include <string>

#include "image/DibGraphic.h"
#include "image/Progress.h"

namespace lumi {

// Dest becomes the picture of the file. Progress, when set, reports 0, 25, 90 and 100 percent with Dest
// as the sender. Errors (Dest is then to be discarded): EVadodovaError "Graphic files of %s format are not
// supported or not registered" (the extension with its dot) when no reader knows the file;
// EInvalidGraphic with the reader's message when the file is damaged, missing or too large for the
// reader's memory limit.
void LoadPictureFile(TDibGraphic& dest, const std::string& fileName, const TVadodovaProgressEvent& progress = {});

}  // namespace lumi

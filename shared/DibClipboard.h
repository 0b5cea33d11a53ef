#pragma once
// Pictures between TDibGraphic and Qt: the system clipboard and QImage.
//
// What a picture becomes (the clipboard's picture is a QImage):
//   QImage                                 TDibGraphic
//   1 bit (Mono, MonoLSB)                  pxBilevel with the picture's two colours, the darker at index 0
//   8 bit indexed                          pxColor256 with the picture's colour table (1..256 entries)
//   8 bit grey                             pxColor256 with the grey ramp (never pxGray256)
//   16, 24 and 32 bit, every other format  pxRgb24; a picture with an alpha channel is first laid on white
// The resolution carries over as Round(dots per metre / 39.37007874015748) per axis; 0 dots per metre
// or a result outside 0..65535 gives 0, which NewImage turns into the screen's resolution.
//
// The other way, a pxBilevel image becomes a 1-bit black-and-white picture (a pixel is white exactly
// when its palette colour is white) and every other format a 32-bit true-colour one; no palette goes
// with it. The picture keeps the image's resolution.

#include <stdexcept>

#include <QImage>

#include "image/DibGraphic.h"

namespace lumi {

// A picture that cannot be read as one.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 1 pxBilevel, 4 pxColor16, 8 pxColor256, 24 pxRgb24; EVadodovaError "Unsupported bit count" otherwise.
TImageFormat BitCountToImageFormat(int bitCount);

// Round(pixels per metre / 39.37007874015748) when above 0, else 0; outside 0..65535 gives 0.
int DpiOfPelsPerMeter(long long pelsPerMeter);

// A 1-bit image whose index 0 is the lighter colour (a picture with white at 0) turned into the same
// picture with its darker colour at 0, as the 1-bit routines and the smoothing take it: every bit
// inverted and the two entries swapped. Any other image is left as it is.
void PutDarkerAtZero(TDibGraphic& image);

// Dest becomes the picture (table above). A null picture raises EInvalidGraphic "Invalid bitmap";
// Dest is then left as it was.
void LoadFromQImage(TDibGraphic& dest, const QImage& picture);

// The picture of an image for the clipboard (table above). EVadodovaError "Graphic is empty" for an
// empty image, "CopyBitmap: CreateBitmap failed" when Qt cannot hold a picture of that size.
QImage DibToQImage(const TDibGraphic& source);

// True when the system clipboard holds a picture.
bool ClipboardHasBitmap();
// Dest becomes the clipboard's picture; without one EInvalidGraphic "Unknown clipboard format, 2"
// (2 being the number of the picture format on the clipboard).
void AssignFromClipboard(TDibGraphic& dest);
// Puts the picture of Source on the system clipboard, replacing what was there.
void AssignToClipboard(const TDibGraphic& source);

}  // namespace lumi

#pragma once
// The display copy of a document view: the page scaled to the display size as true colour, smoothed and
// inverted as asked. Built on every redraw, so it works on rows and words and never per pixel through
// virtual calls; the result equals, pixel for pixel, the reference pipeline of the transforms
// (TAntiAliasTransform at the source size for a smoothed 1-bit page, then TResizeTransform to true colour,
// then TNegativeTransform):
//   - true-colour pages of more than 1024 pixels that are shrunk take the average of the source area each
//     display pixel covers (per axis: an axis that is not shrunk samples);
//   - every other page takes the nearest source pixel (the centre sample);
//   - smoothing (1-bit pages only) first turns each source pixel into the grey of the 1 x 2 block it heads
//     (itself and the pixel below): 255 both white, 0 both black, 127 one of each; the last column white.

#include "image/DibGraphic.h"

namespace lumi {

struct TDisplayOptions {
    bool AntiAliased = false;  // smooth a 1-bit page
    bool Invert = false;       // complement the colours
};

// Dest becomes a pxRgb24 image of Width x Height (each at least 1) made from Source (not empty), with the
// source's resolution. Dest must not be Source.
void BuildDisplayCopy(const TDibGraphic& source, int width, int height, const TDisplayOptions& options,
                      TDibGraphic& dest);

}  // namespace lumi

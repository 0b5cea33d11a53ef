#pragma once
// The images a page's content stream draws, told from its operators: a page is read as one image, so a
// page that draws several must be known before its first image is taken for the page.

#include <functional>
#include <string_view>

namespace lumi {

// Counts the images that Content draws: each inline image (BI ... ID data EI) and each "/Name Do" whose
// name IsImage accepts (the XObject it names is an image). Strings, hexadecimal strings, comments and the
// data of inline images are passed over, so that no text or data counts as an operator.
int CountDrawnImages(std::string_view content, const std::function<bool(std::string_view name)>& isImage);

}  // namespace lumi

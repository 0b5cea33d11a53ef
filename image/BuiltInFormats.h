#pragma once

namespace lumi {

// Registers the format classes of the image units by their extensions. Runs once, before the first
// lookup of the format registry.
void RegisterBuiltInFormats();

}  // namespace lumi

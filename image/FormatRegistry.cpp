/*
 * Keeps one process-wide list of image format classes, keyed by upper-case extension, and picks a
 * class for a file name from it. RegisterDibGraphic appends to the list. RegisteredFormats runs
 * the built-in registration once, before its first return. FindDibGraphicClass scans the list in
 * order and returns the first entry whose extension matches. CreateDibGraphicFromFileName builds
 * an instance of that class, or throws when no entry matches.
 */
#include <algorithm>
#include <cctype>

#include "image/BuiltInFormats.h"
#include "image/DibGraphic.h"

namespace lumi {

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::vector<TRegisteredFormat>& Registry() {
    static std::vector<TRegisteredFormat> registry;
    return registry;
}

// The built-in format classes are registered once, before the first lookup.
void EnsureBuiltIns() {
    static const bool done = [] {
        RegisterBuiltInFormats();
        return true;
    }();
    (void)done;
}

// The extension with its dot, from the last dot after the last path separator; empty when none.
std::string ExtensionOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    // A dot before the last '/' belongs to a directory name, so "a.b/c" has no extension and gives
    // "".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return fileName.substr(dot);
}

}  // namespace

void RegisterDibGraphic(const std::string& extension, const std::string& description,
                        const TDibGraphicClass& graphicClass) {
    Registry().push_back(TRegisteredFormat{Upper(extension), description, &graphicClass});
}

const std::vector<TRegisteredFormat>& RegisteredFormats() {
    EnsureBuiltIns();
    return Registry();
}

const TDibGraphicClass* FindDibGraphicClass(const std::string& fileName) {
    std::string e = Upper(ExtensionOf(fileName));
    // With no extension, the whole name is taken as one, so "jpg" and "photo.jpg" both end up as
    // "JPG" after the leading character is erased.
    if (e.empty()) e = "." + Upper(fileName);
    e.erase(0, 1);
    for (const TRegisteredFormat& f : RegisteredFormats())
        if (f.Extension == e) return f.Class;
    return nullptr;
}

std::unique_ptr<TDibGraphic> CreateDibGraphicFromFileName(const std::string& fileName) {
    const TDibGraphicClass* cls = FindDibGraphicClass(fileName);
    if (cls == nullptr)
        throw EVadodovaError(
            Format("Graphic files of %s format are not supported or not registered", ExtensionOf(fileName)));
    return cls->Create();
}

}  // namespace lumi

#include "image/PdfContent.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/PdfParser.h"

namespace lumi {

namespace {

bool IsWhite(char c) { return static_cast<std::uint8_t>(c) <= 32; }
bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// Just past the literal string that opens at Pos (nested brackets and escapes honoured), or the end.
std::size_t SkipLiteralString(std::string_view text, std::size_t pos) {
    int depth = 0;
    for (std::size_t p = pos; p < text.size(); ++p) {
        if (text[p] == '\\') {
            ++p;
        } else if (text[p] == '(') {
            ++depth;
        } else if (text[p] == ')' && --depth == 0) {
            return p + 1;
        }
    }
    return text.size();
}

// Just past the "EI" that ends the data of an inline image whose "ID" ends at Pos: the first "EI" with
// white space before it and white space or the end after it.
std::size_t SkipInlineImageData(std::string_view text, std::size_t pos) {
    for (std::size_t p = pos + 1; p + 2 <= text.size(); ++p) {
        if (text[p] == 'E' && text[p + 1] == 'I' && IsWhite(text[p - 1]) &&
            (p + 2 == text.size() || IsWhite(text[p + 2])))
            return p + 2;
    }
    return text.size();
}


std::string_view TrimWhite(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

// The dictionary that opens Text, up to its matching ">>" (all of Text when it does not close).
std::string_view LeadingDictionary(std::string_view text) {
    text = TrimWhite(text);
    if (!text.starts_with("<<")) return text;
    int depth = 0;
    for (std::size_t p = 0; p + 1 < text.size(); ++p) {
        if (text[p] == '<' && text[p + 1] == '<') {
            ++depth;
            ++p;
        } else if (text[p] == '>' && text[p + 1] == '>') {
            ++p;
            if (--depth == 0) return text.substr(0, p + 1);
        }
    }
    return text;
}

// Whether the /Subtype of an object's dictionary text is Subtype.
bool SubtypeIs(std::string_view text, std::string_view subtype) {
    const std::size_t at = TPDFParser::ValueStart(text, "/Subtype");
    return at != std::string_view::npos && TPDFParser::FindKey(text.substr(at), subtype) == 0;
}

// The entries of a dictionary text that refer to objects, name (without its slash) to object number, in one
// pass: "<< /A 1 0 R /B 2 0 R >>", or "/A 1 0 R /B 2 0 R" as the text of a dictionary stored as an object of
// its own. A name given twice keeps its first object; entries whose value is no reference are left out.
std::unordered_map<std::string_view, int> ReferenceEntries(std::string_view dictionary) {
    std::unordered_map<std::string_view, int> entries;
    const int outer = TrimWhite(dictionary).starts_with("<<") ? 1 : 0;
    int depth = 0;
    for (std::size_t p = 0; p < dictionary.size(); ++p) {
        const char c = dictionary[p];
        if (c == '<' && p + 1 < dictionary.size() && dictionary[p + 1] == '<') {
            ++depth;
            ++p;
        } else if (c == '>' && p + 1 < dictionary.size() && dictionary[p + 1] == '>') {
            --depth;
            ++p;
        } else if (c == '/' && depth == outer) {
            std::size_t end = p + 1;
            while (end < dictionary.size() && !IsWhite(dictionary[end]) && !IsDelimiter(dictionary[end])) ++end;
            const std::string_view name = dictionary.substr(p, end - p);
            // The key found at once where it stands: the value is read from here on, never searched for.
            if (int number = 0; TPDFParser::DictReference(dictionary.substr(p), name, number))
                entries.try_emplace(name.substr(1), number);
            // The value: a reference, or a name skipped as the next entry's key would be.
            p = end - 1;
            while (p + 1 < dictionary.size() && dictionary[p + 1] != '/' && dictionary[p + 1] != '<' &&
                   dictionary[p + 1] != '>')
                ++p;
        }
    }
    return entries;
}

}  // namespace

int CountDrawnImages(std::string_view content, const std::function<bool(std::string_view name)>& isImage) {
    int count = 0;
    std::string_view operand;  // the name that stands just before the current token
    std::size_t p = 0;
    const std::size_t n = content.size();
    while (p < n) {
        const char c = content[p];
        if (IsWhite(c)) {
            ++p;
            continue;
        }
        if (c == '%') {
            while (p < n && content[p] != '\n' && content[p] != '\r') ++p;
            continue;
        }
        if (c == '/') {
            const std::size_t start = ++p;
            while (p < n && !IsWhite(content[p]) && !IsDelimiter(content[p])) ++p;
            operand = content.substr(start, p - start);
            continue;
        }
        const std::string_view name = operand;
        operand = {};
        if (c == '(') {
            p = SkipLiteralString(content, p);
        } else if (c == '<' && p + 1 < n && content[p + 1] != '<') {
            const std::size_t close = content.find('>', p);
            p = close == std::string_view::npos ? n : close + 1;
        } else if (IsDelimiter(c)) {
            ++p;
        } else {
            const std::size_t start = p;
            while (p < n && !IsWhite(content[p]) && !IsDelimiter(content[p])) ++p;
            const std::string_view token = content.substr(start, p - start);
            if (token == "Do" && !name.empty() && isImage(name)) {
                ++count;
            } else if (token == "BI") {
                ++count;
                const std::size_t data = content.find("ID", p);
                p = data == std::string_view::npos ? n : SkipInlineImageData(content, data + 2);
            }
        }
    }
    return count;
}

// --- the parser's side: a page's content streams and XObjects -----------------------------------------

std::vector<int> TPDFParser::ContentStreams(std::string_view pageText) {
    // An array of references, written in the page or stored as an object of its own, or one reference.
    std::vector<int> numbers;
    if (ReadArray(pageText, "/Contents")) {
        for (const TItem& item : items_)
            if (item.IsReference) numbers.push_back(item.First);
    } else if (int number = 0; DictReference(pageText, "/Contents", number)) {
        numbers.push_back(number);
    }
    return numbers;
}

int TPDFParser::CountPageImages(const std::string& pageText, std::string_view resources) {
    std::string xobjects;
    const std::size_t contents = ValueStart(pageText, "/Contents");
    if (contents == std::string::npos || !ValueText(resources, "/XObject", xobjects)) return 0;
    const std::string_view dictionary = LeadingDictionary(xobjects);
    // The page's content: its streams one after the other. A stream that cannot be read leaves the
    // count unknown (0).
    std::string content;
    try {
        for (const int number : ContentStreams(pageText)) {
            int index = 0;
            if (content.size() >= kMaxStructureStream || !LoadObject(number, index)) return 0;
            const std::string& text = objects_[static_cast<std::size_t>(index)].Text;
            if (FindKey(text, "/Filter") != std::string::npos && text.find("/FlateDecode") == std::string::npos)
                return 0;
            std::vector<std::uint8_t> bytes;
            if (!StreamBytes(number, bytes)) return 0;
            content.append(bytes.begin(), bytes.end());
            content += '\n';
        }
    } catch (const EPdfError&) {
        return 0;
    }
    const std::unordered_map<std::string_view, int> entries = ReferenceEntries(dictionary);
    std::unordered_map<int, bool> images;  // by object number, each object looked at once
    const auto isImage = [&](std::string_view name) {
        const auto entry = entries.find(name);
        if (entry == entries.end()) return false;
        const auto [known, fresh] = images.try_emplace(entry->second, false);
        if (fresh) known->second = IsImage(entry->second);
        return known->second;
    };
    return CountDrawnImages(content, isImage);
}

bool TPDFParser::IsImage(int number) {
    int index = 0;
    return LoadObject(number, index) && SubtypeIs(objects_[static_cast<std::size_t>(index)].Text, "/Image");
}

bool TPDFParser::FormHoldsImage(int number) { return !IsImage(number) && ShowsImage(number, kMaxFormDepth); }

bool TPDFParser::ShowsImage(int number, int depth) {
    if (depth < 0) return false;
    const auto [verdict, fresh] = formVerdicts_.try_emplace(number, TFormVerdict::fvExamining);
    // Examined before; or being examined, when the forms loop back to it.
    if (!fresh) return verdict->second == TFormVerdict::fvShowsImage;
    bool shows = IsImage(number);
    int index = 0;
    std::string resources, xobjects;
    if (!shows && LoadObject(number, index)) {
        const std::string text = objects_[static_cast<std::size_t>(index)].Text;
        if (SubtypeIs(text, "/Form") && ValueText(text, "/Resources", resources) &&
            ValueText(LeadingDictionary(resources), "/XObject", xobjects)) {
            for (const auto& [name, entry] : ReferenceEntries(LeadingDictionary(xobjects))) {
                if (ShowsImage(entry, depth - 1)) {
                    shows = true;
                    break;
                }
            }
        }
    }
    // The recursion may have added entries: the verdict is looked up again, not through the iterator.
    formVerdicts_[number] = shows ? TFormVerdict::fvShowsImage : TFormVerdict::fvShowsNone;
    return shows;
}

}  // namespace lumi

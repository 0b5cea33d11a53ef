#include "image/PdfContent.h"

#include <algorithm>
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

// --- TPdfContentScan --------------------------------------------------------------------------------------

void TPdfContentScan::Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Runs of bytes that change nothing are passed over at once: white space between tokens, the
        // body of a comment or of a hexadecimal string.
        if (state_ == TState::Normal) {
            while (i < bytes.size() && IsWhite(bytes[i])) ++i;
        } else if (state_ == TState::Comment) {
            i = std::min(bytes.find_first_of("\r\n", i), bytes.size());
        } else if (state_ == TState::Hex) {
            i = std::min(bytes.find('>', i), bytes.size());
        }
        if (i == bytes.size()) break;
        Step(bytes[i]);
    }
}

TPdfContentSummary TPdfContentScan::Finish() {
    Step('\n');
    summary_.EndsInside = state_ != TState::Normal;
    if (haveOperand_) summary_.Trailing = operand_;
    TPdfContentSummary summary = std::move(summary_);
    *this = TPdfContentScan();
    return summary;
}

void TPdfContentScan::Step(char c) {
    switch (state_) {
        case TState::Normal:
            if (IsWhite(c)) return;
            if (c == '%') {
                state_ = TState::Comment;
                return;
            }
            if (c == '/') {
                summary_.Empty = false;
                state_ = TState::Name;
                name_.clear();
                longName_ = false;
                return;
            }
            StartToken(c);
            return;
        case TState::Comment:
            if (c == '\n' || c == '\r') state_ = TState::Normal;
            return;
        case TState::Name:
            if (IsWhite(c) || IsDelimiter(c)) {
                // A name too long for an XObject's is an operand that draws nothing.
                operand_ = longName_ ? std::string() : name_;
                haveOperand_ = true;
                state_ = TState::Normal;
                Step(c);
            } else if (name_.size() < kMaxNameLength) {
                name_ += c;
            } else {
                longName_ = true;
            }
            return;
        case TState::Token:
            if (IsWhite(c) || IsDelimiter(c)) {
                EndToken();
                Step(c);
            } else if (name_.size() < 3) {
                name_ += c;
            } else {
                longName_ = true;
            }
            return;
        case TState::Literal:
            if (escape_) escape_ = false;
            else if (c == '\\') escape_ = true;
            else if (c == '(') ++depth_;
            else if (c == ')' && --depth_ == 0) state_ = TState::Normal;
            return;
        case TState::Angle:
            // "<<" is a delimiter, its second "<" read again; any other "<" opens a hexadecimal string.
            state_ = c == '<' ? TState::Normal : TState::Hex;
            Step(c);
            return;
        case TState::Hex:
            if (c == '>') state_ = TState::Normal;
            return;
        case TState::SeekImageData:
            // The data follow the first "ID" after the operator BI.
            if (match_ == 1 && c == 'D') {
                state_ = TState::ImageData;
                match_ = 0;
            } else {
                match_ = c == 'I' ? 1 : 0;
            }
            return;
        case TState::ImageData:
            // The data end at the first "EI" with white space before it and white space after it.
            if (match_ == 3 && IsWhite(c)) {
                state_ = TState::Normal;
                match_ = 0;
                return;
            }
            if (IsWhite(c)) match_ = 1;
            else if (match_ == 1 && c == 'E') match_ = 2;
            else if (match_ == 2 && c == 'I') match_ = 3;
            else match_ = 0;
            return;
    }
}

void TPdfContentScan::StartToken(char c) {
    // Any byte but white space, a comment or a name takes the name before it as its operand.
    const bool first = summary_.Empty;
    summary_.Empty = false;
    if (c == '(') {
        haveOperand_ = false;
        state_ = TState::Literal;
        depth_ = 1;
        escape_ = false;
    } else if (c == '<') {
        haveOperand_ = false;
        state_ = TState::Angle;
    } else if (IsDelimiter(c)) {
        haveOperand_ = false;
    } else {
        // An operator: its operand stays until the operator ends.
        state_ = TState::Token;
        name_.assign(1, c);
        longName_ = false;
        firstToken_ = first;
    }
}

void TPdfContentScan::EndToken() {
    state_ = TState::Normal;
    const std::string_view token = longName_ ? std::string_view() : std::string_view(name_);
    const bool operand = haveOperand_;
    haveOperand_ = false;
    if (token == "Do") {
        if (firstToken_) {
            summary_.OpensWithDo = true;
        } else if (operand && !operand_.empty()) {
            if (const auto known = summary_.Drawn.find(operand_); known != summary_.Drawn.end())
                ++known->second;
            else if (summary_.Drawn.size() < kMaxDrawnNames)
                summary_.Drawn.emplace(operand_, 1);
            else
                summary_.TooManyNames = true;
        }
    } else if (token == "BI") {
        ++summary_.InlineImages;
        state_ = TState::SeekImageData;
        match_ = 0;
    }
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

void TPDFParser::ListXObjects(std::string_view text, TXObjects& xobjects) {
    std::string dictionary;
    if (!ValueText(text, "/XObject", dictionary)) return;
    xobjects.Listed = true;
    memory_.BytesExamined += dictionary.size();
    for (const auto& [name, number] : ReferenceEntries(LeadingDictionary(dictionary)))
        xobjects.Entries.emplace(name, number);
}

TPDFParser::TDrawnImages TPDFParser::DrawnImages(const std::string& pageText, const TXObjects& xobjects) {
    TDrawnImages drawn;
    const auto unknown = [&](std::string why) {
        drawn.Unknown = std::move(why) + ", so the images it draws cannot be counted";
        return drawn;
    };
    // What each object drawn by name is, each looked at once: a name the resources do not list, or that
    // refers to an object the file lacks, draws nothing, as a reference to no object is none.
    enum class TKind : std::uint8_t { Nothing, Image, Form, Unreadable };
    std::unordered_map<int, TKind> kinds;
    const auto draw = [&](const std::string& name, int times) {
        const auto entry = xobjects.Entries.find(name);
        if (entry == xobjects.Entries.end()) return xobjects.Listed;
        const int number = entry->second;
        const auto [known, fresh] = kinds.try_emplace(number, TKind::Nothing);
        if (fresh) {
            int index = 0;
            if (!LoadObject(number, index))
                known->second = Lacks(number) ? TKind::Nothing : TKind::Unreadable;
            else if (SubtypeIs(objects_[static_cast<std::size_t>(index)].Text, "/Image"))
                known->second = TKind::Image;
            else if (FormHoldsImage(number))
                known->second = TKind::Form;
        }
        switch (known->second) {
            case TKind::Image:
                drawn.Count += times;
                drawn.Image = number;
                break;
            case TKind::Form:
                if (drawn.Form < 0) drawn.Form = number;
                break;
            case TKind::Unreadable: return false;
            case TKind::Nothing: break;
        }
        return true;
    };
    const auto unreadableName = [&](const std::string& name) {
        return unknown(xobjects.Listed ? "its XObject /" + name + " cannot be read"
                                       : std::string("its XObject resources cannot be read"));
    };
    // The page's content: its streams one after the other, each read once per parse.
    const std::vector<int> streams = ContentStreams(pageText);
    std::size_t content = 0;
    std::string carried;  // the name that ended the streams so far
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (content >= kMaxStructureStream)
            return unknown("its content is larger than " + std::to_string(kMaxStructureStream >> 20) + " MB");
        const TPdfContentSummary* summary = ContentSummary(streams[i]);
        if (summary == nullptr) return unknown("its content stream (object " + std::to_string(streams[i]) + ") cannot be read");
        if (summary->TooManyNames)
            return unknown("its content draws more than " + std::to_string(TPdfContentScan::kMaxDrawnNames) +
                           " different names");
        if (summary->EndsInside && i + 1 < streams.size())
            return unknown("its content streams break inside a string or an inline image");
        content += summary->Size + 1;
        if (summary->Empty) continue;
        if (summary->OpensWithDo && !carried.empty() && !draw(carried, 1)) return unreadableName(carried);
        drawn.Count += summary->InlineImages;
        for (const auto& [name, times] : summary->Drawn)
            if (!draw(name, times)) return unreadableName(name);
        carried = summary->Trailing;
    }
    if (drawn.Count != 1) drawn.Image = -1;
    return drawn;
}

const TPdfContentSummary* TPDFParser::ContentSummary(int number) {
    if (const auto known = memory_.Contents.find(number); known != memory_.Contents.end())
        return known->second ? &*known->second : nullptr;
    std::optional<TPdfContentSummary> summary;
    std::size_t bytes = 0;
    try {
        TPdfContentScan scan;
        if (StreamPieces(number, kMaxStructureStream, [&](std::string_view piece) {
                scan.Feed(piece);
                bytes += piece.size();
            })) {
            summary = scan.Finish();
            summary->Size = bytes;
        }
    } catch (const EPdfError&) {
    }
    memory_.BytesExamined += bytes;
    const auto& stored = memory_.Contents.emplace(number, std::move(summary)).first->second;
    return stored ? &*stored : nullptr;
}

bool TPDFParser::StreamPieces(int number, std::size_t limit, const std::function<void(std::string_view)>& sink) {
    int index = 0;
    if (!LoadObject(number, index) || !objects_[static_cast<std::size_t>(index)].Location) return false;
    const std::string& text = objects_[static_cast<std::size_t>(index)].Text;
    const bool flate = text.find("/FlateDecode") != std::string::npos;
    if (FindKey(text, "/Filter") != std::string::npos && !flate) return false;
    int length = 0;
    if (!StreamLength(text, length) || length < 0) return false;
    TPdfScanner scan(buffer_.data(), buffer_.size());
    scan.Cursor = objects_[static_cast<std::size_t>(index)].End;
    if (!scan.SeekStreamData() || buffer_.size() - scan.Cursor < static_cast<std::size_t>(length)) return false;
    const auto* data = buffer_.data() + scan.Cursor;
    if (!flate) {
        // The bytes stand in the file as they are: nothing is held beyond them.
        sink(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)));
        return true;
    }
    return InflatePieces(data, static_cast<std::size_t>(length), limit, sink);
}

bool TPDFParser::IsImage(int number) {
    int index = 0;
    return LoadObject(number, index) && SubtypeIs(objects_[static_cast<std::size_t>(index)].Text, "/Image");
}

bool TPDFParser::FormHoldsImage(int number) { return !IsImage(number) && ShowsImage(number, kMaxFormDepth); }

bool TPDFParser::ShowsImage(int number, int depth) {
    if (depth < 0) return false;
    const auto [verdict, fresh] = memory_.FormVerdicts.try_emplace(number, TFormVerdict::fvExamining);
    // Examined before; or being examined, when the forms loop back to it.
    if (!fresh) return verdict->second == TFormVerdict::fvShowsImage;
    bool shows = IsImage(number);
    int index = 0;
    std::string resources, xobjects;
    if (!shows && LoadObject(number, index)) {
        const std::string text = objects_[static_cast<std::size_t>(index)].Text;
        if (SubtypeIs(text, "/Form") && ValueText(text, "/Resources", resources) &&
            ValueText(LeadingDictionary(resources), "/XObject", xobjects)) {
            memory_.BytesExamined += xobjects.size();
            for (const auto& [name, entry] : ReferenceEntries(LeadingDictionary(xobjects))) {
                if (ShowsImage(entry, depth - 1)) {
                    shows = true;
                    break;
                }
            }
        }
    }
    // The recursion may have added entries: the verdict is looked up again, not through the iterator.
    memory_.FormVerdicts[number] = shows ? TFormVerdict::fvShowsImage : TFormVerdict::fvShowsNone;
    return shows;
}

}  // namespace lumi

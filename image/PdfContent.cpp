#include "image/PdfContent.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/PdfDictionary.h"
#include "image/PdfParser.h"

namespace lumi {

namespace {

bool IsWhite(char c) { return PdfIsWhite(c); }
bool IsDelimiter(char c) { return PdfIsDelimiter(c); }

// Whether the /Subtype of an object's dictionary text is Subtype.
bool SubtypeIs(std::string_view text, std::string_view subtype) {
    const std::size_t at = TPDFParser::ValueStart(text, "/Subtype");
    return at != std::string_view::npos && TPDFParser::FindKey(text.substr(at), subtype) == 0;
}

// The key of a form's verdict where it draws from its own resources.
constexpr std::int64_t kOwnResources = std::numeric_limits<std::int64_t>::min();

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
    // A name that cannot be read ends the stream: the next stream's "Do" would draw it.
    if (haveOperand_ && unreadableOperand_) summary_.UnreadableName = true;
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
                std::optional<std::string> decoded;
                if (!longName_) decoded = DecodePdfName(name_);
                unreadableOperand_ = !decoded;
                operand_ = decoded ? std::move(*decoded) : std::string();
                haveOperand_ = true;
                state_ = TState::Normal;
                Step(c);
            } else if (name_.size() < kMaxNameBytes) {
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
            if (literal_.Closes(c)) state_ = TState::Normal;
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
        literal_ = TPdfLiteralString();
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
        } else if (operand && unreadableOperand_) {
            summary_.UnreadableName = true;
        } else if (operand) {
            if (const auto known = summary_.Drawn.find(operand_); known != summary_.Drawn.end()) {
                ++known->second;
            } else if (summary_.Drawn.size() >= kMaxDrawnNames) {
                summary_.TooManyNames = true;
            } else if (operand_.size() > kMaxNameBytes - nameBytes_) {
                summary_.TooManyNameBytes = true;
            } else {
                nameBytes_ += operand_.size();
                summary_.Drawn.emplace(operand_, 1);
            }
        }
    } else if (token == "BI") {
        ++summary_.InlineImages;
        state_ = TState::SeekImageData;
        match_ = 0;
    }
}

// --- the parser's side: a page's content streams and XObjects -----------------------------------------

std::vector<int> TPDFParser::ContentStreams(std::string_view contents) {
    // An array of references, written in the page or stored as an object of its own, or one reference.
    std::vector<int> numbers;
    if (ReadArray(contents, "/Contents")) {
        for (const TItem& item : items_)
            if (item.IsReference) numbers.push_back(item.First);
    } else if (int number = 0; DictReference(contents, "/Contents", number)) {
        numbers.push_back(number);
    }
    return numbers;
}

const TPDFParser::TXObjects& TPDFParser::UnreadableXObjects() {
    return memory_.XObjects.try_emplace(-2, TXObjects{-2, -1, false, false, {}}).first->second;
}

const TPDFParser::TXObjects& TPDFParser::NoXObjects() {
    return memory_.XObjects.try_emplace(-1, TXObjects{-1, -1, true, true, {}}).first->second;
}

const TPDFParser::TXObjects& TPDFParser::ResourcesXObjects(int holder, std::string_view value) {
    // Resources stored as an object of their own are known by that object, those written in a dictionary by
    // the object that holds them.
    const std::optional<int> reference = TPdfDictionary::Reference(value);
    const std::int64_t key = reference ? std::int64_t{*reference} * 2 : std::int64_t{holder} * 2 + 1;
    if (const auto known = memory_.XObjects.find(key); known != memory_.XObjects.end()) return known->second;
    TXObjects xobjects;
    xobjects.Key = key;
    // The text of a value that may be a reference; false when the object it refers to cannot be read.
    const auto resolve = [this](std::string_view v, std::string& text) {
        const std::optional<int> number = TPdfDictionary::Reference(v);
        int index = 0;
        if (!number) text = std::string(v);
        else if (LoadObject(*number, index)) text = objects_[static_cast<std::size_t>(index)].Text;
        else return false;
        return true;
    };
    std::string resourcesText, dictionary;
    if (resolve(value, resourcesText)) {
        const TPdfDictionary resources(resourcesText);
        if (const TPdfDictionary::TEntry* entry = resources.Find("XObject"); entry == nullptr) {
            // None listed: a name drawn draws nothing where the resources were read whole.
            xobjects.Listed = xobjects.Whole = resources.Whole();
        } else if (resolve(entry->Value, dictionary)) {
            memory_.BytesExamined += dictionary.size();
            const TPdfDictionary entries(dictionary);
            xobjects.Listed = true;
            xobjects.Whole = entries.Whole();
            for (const TPdfDictionary::TEntry& e : entries.Entries()) {
                const std::optional<int> number = TPdfDictionary::Reference(e.Value);
                if (xobjects.First < 0) xobjects.First = number.value_or(0);
                if (number) xobjects.Entries.try_emplace(e.Key, *number);
            }
        }
    }
    return memory_.XObjects.emplace(key, std::move(xobjects)).first->second;
}

TPDFParser::TDrawnImages TPDFParser::DrawnImages(const std::vector<int>& streams, const TXObjects& xobjects,
                                                  int depth, std::size_t& content) {
    TDrawnImages drawn;
    const auto unknown = [&](std::string why) {
        drawn.Unknown = std::move(why);
        return drawn;
    };
    // What each object drawn by name is, each looked at once: a name that resources read whole do not list,
    // or that refers to an object the file lacks, draws nothing, as a reference to no object is none.
    enum class TKind : std::uint8_t { Nothing, Image, Form, Unknown };
    std::unordered_map<int, std::pair<TKind, std::string>> kinds;
    const auto draw = [&](const std::string& name, int times) {
        const auto entry = xobjects.Entries.find(name);
        if (entry == xobjects.Entries.end()) {
            if (xobjects.Listed && xobjects.Whole) return true;
            drawn.Unknown = xobjects.Listed ? "its XObject resources cannot be read whole"
                                            : "its XObject resources cannot be read";
            return false;
        }
        const int number = entry->second;
        const auto [known, fresh] = kinds.try_emplace(number, TKind::Nothing, std::string());
        if (fresh) {
            int index = 0;
            if (!LoadObject(number, index)) {
                if (!Lacks(number)) known->second = {TKind::Unknown, "its XObject /" + name + " cannot be read"};
            } else if (SubtypeIs(objects_[static_cast<std::size_t>(index)].Text, "/Image")) {
                known->second.first = TKind::Image;
            } else {
                TFormVerdict verdict = FormShows(number, xobjects, depth, content);
                if (verdict.Shows == TShows::shImage) known->second.first = TKind::Form;
                else if (verdict.Shows == TShows::shUnknown) known->second = {TKind::Unknown, std::move(verdict.Unknown)};
            }
        }
        switch (known->second.first) {
            case TKind::Image:
                drawn.Count += times;
                drawn.Image = number;
                break;
            case TKind::Form:
                if (drawn.Form < 0) drawn.Form = number;
                break;
            case TKind::Unknown: drawn.Unknown = known->second.second; return false;
            case TKind::Nothing: break;
        }
        return true;
    };
    // The content: its streams one after the other, each read once per parse.
    std::string carried;  // the name that ended the streams so far
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (content >= kMaxStructureStream)
            return unknown("its content is larger than " + std::to_string(kMaxStructureStream >> 20) + " MB");
        const TPdfContentSummary* summary = ContentSummary(streams[i]);
        if (summary == nullptr) return unknown("its content stream (object " + std::to_string(streams[i]) + ") cannot be read");
        if (summary->TooManyNames)
            return unknown("its content draws more than " + std::to_string(TPdfContentScan::kMaxDrawnNames) +
                           " different names");
        if (summary->TooManyNameBytes)
            return unknown("its content draws names of more than " +
                           std::to_string(TPdfContentScan::kMaxNameBytes >> 20) + " MB");
        if (summary->UnreadableName) return unknown("its content draws a name that cannot be read");
        if (summary->EndsInside && i + 1 < streams.size())
            return unknown("its content streams break inside a string or an inline image");
        content += summary->Size + 1;
        if (summary->Empty) continue;
        if (summary->OpensWithDo && !carried.empty() && !draw(carried, 1)) return drawn;
        drawn.Count += summary->InlineImages;
        for (const auto& [name, times] : summary->Drawn)
            if (!draw(name, times)) return drawn;
        carried = summary->Trailing;
    }
    if (drawn.Count != 1) drawn.Image = -1;
    return drawn;
}

TPDFParser::TFormVerdict TPDFParser::FormShows(int number, const TXObjects& drawer, int depth, std::size_t& content) {
    int index = 0;
    if (!LoadObject(number, index)) return TFormVerdict{TShows::shNothing, {}};
    const std::string text = objects_[static_cast<std::size_t>(index)].Text;
    if (!SubtypeIs(text, "/Form")) return TFormVerdict{TShows::shNothing, {}};
    const TPdfDictionary form(text);
    const TPdfDictionary::TEntry* resources = form.Find("Resources");
    if (resources == nullptr && !form.Whole())
        return TFormVerdict{TShows::shUnknown, "the dictionary of its form (object " + std::to_string(number) +
                                                   ") cannot be read whole"};
    const std::pair<int, std::int64_t> key{number, resources != nullptr ? kOwnResources : drawer.Key};
    const auto [verdict, fresh] = memory_.FormVerdicts.try_emplace(key);
    // Looked into before; or being looked into, when the forms loop back to it.
    if (!fresh) return verdict->second.Shows == TShows::shExamining ? TFormVerdict{TShows::shNothing, {}} : verdict->second;
    TFormVerdict found;
    if (depth <= 0) {
        found = {TShows::shUnknown, "its forms nest more than " + std::to_string(kMaxFormDepth) + " deep"};
    } else {
        const TXObjects& own = resources != nullptr ? ResourcesXObjects(number, resources->Value) : drawer;
        const TDrawnImages drawn = DrawnImages({number}, own, depth - 1, content);
        if (!drawn.Unknown.empty()) found = {TShows::shUnknown, drawn.Unknown};
        else found.Shows = drawn.Count > 0 || drawn.Form >= 0 ? TShows::shImage : TShows::shNothing;
    }
    // The look-ups above may have added verdicts: this one is found again, not through the iterator.
    memory_.FormVerdicts[key] = found;
    return found;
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

}  // namespace lumi

/*
 * Reads PDF dictionary text without building objects. TObjectReader walks a text one object at a
 * time and keeps only a reading point. TPdfDictionary uses it to split a dictionary into its keys,
 * decoded by DecodePdfName, and the raw text of each value. Reference tells whether a value is
 * exactly "N G R" and gives N. TPdfDictionaryEnd stands apart: fed bytes piece by piece, it finds
 * where the dictionary that opens them closes, counting nested "<<" and ">>" and passing over
 * strings and comments.
 */
#include "image/PdfDictionary.h"

#include <limits>

namespace lumi {

namespace {

// The value of one hexadecimal digit in either case, or -1 for any other byte, so callers can test
// validity and value at once.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An empty token is not digits, so a reading point that did not move never counts as a number.
bool IsDigits(std::string_view token) {
    if (token.empty()) return false;
    for (const char c : token)
        if (c < '0' || c > '9') return false;
    return true;
}

// Reads the objects of a dictionary text one at a time; each operation says whether what stands there could
// be read.
class TObjectReader {
public:
    explicit TObjectReader(std::string_view text) : text_(text) {}

    // Public so that TPdfDictionary and Reference can step over "<<" and mark where a value
    // starts.
    std::size_t pos = 0;

    bool AtEnd() const { return pos >= text_.size(); }
    bool At(std::string_view word) const { return text_.substr(pos).starts_with(word); }

    // Passes white space and comments.
    void SkipSpace() {
        while (pos < text_.size()) {
            if (PdfIsWhite(text_[pos])) {
                ++pos;
            } else if (text_[pos] == '%') {
                while (pos < text_.size() && text_[pos] != '\r' && text_[pos] != '\n') ++pos;
            } else {
                return;
            }
        }
    }

    // The raw bytes of the name at the reading point (after its slash); the reading point moves past it.
    std::string_view Name() {
        // Called with the reading point on the slash. The name may be empty, as in "/ 1", and is
        // returned undecoded.
        const std::size_t start = ++pos;
        while (pos < text_.size() && !PdfIsWhite(text_[pos]) && !PdfIsDelimiter(text_[pos])) ++pos;
        return text_.substr(start, pos - start);
    }

    // Moves past the object at the reading point: a name, a number or keyword, a string, an array or a
    // dictionary with all they nest. False for anything else, or for an object that does not end.
    bool SkipObject(int depth) {
        // The depth bound stops deeply nested arrays or dictionaries from recursing without limit.
        if (AtEnd() || depth > TPdfDictionary::kMaxNesting) return false;
        const char c = text_[pos];
        if (c == '/') {
            Name();
            return true;
        }
        if (c == '(') return SkipLiteral();
        if (At("<<")) return SkipSequence(depth, 2, ">>");
        // A hexadecimal string may hold only hex digits and white space; any other byte, or a
        // missing ">", makes it unreadable.
        if (c == '<') {
            for (++pos; pos < text_.size() && text_[pos] != '>'; ++pos)
                if (HexValue(text_[pos]) < 0 && !PdfIsWhite(text_[pos])) return false;
            if (AtEnd()) return false;
            ++pos;
            return true;
        }
        if (c == '[') return SkipSequence(depth, 1, "]");
        // A lone ")", "]", ">", "{" or "}" cannot start an object.
        if (PdfIsDelimiter(c)) return false;
        while (pos < text_.size() && !PdfIsWhite(text_[pos]) && !PdfIsDelimiter(text_[pos])) ++pos;
        return true;
    }

    // Moves past one value: an object, or the three of a reference "N G R".
    bool SkipValue() {
        const std::size_t start = pos;
        if (!SkipObject(0)) return false;
        // Only a run of digits can begin a reference: "-1" or "/N" ends the value here.
        if (!IsDigits(text_.substr(start, pos - start))) return true;
        const std::size_t afterNumber = pos;
        SkipSpace();
        const std::size_t generation = pos;
        if (!AtEnd() && SkipObject(0) && IsDigits(text_.substr(generation, pos - generation))) {
            SkipSpace();
            const std::size_t mark = pos;
            if (!AtEnd() && SkipObject(0) && text_.substr(mark, pos - mark) == "R") return true;
        }
        // Not a reference, as in "3 4 ]" or "12 0 obj": only the first number is the value and the
        // rest stays unread.
        pos = afterNumber;
        return true;
    }

private:
    std::string_view text_;

    // Called on the "(". Depth counts unescaped parentheses, so "(a(b)c)" ends after its last ")".
    // A backslash skips the byte after it, so "\)" never closes.
    bool SkipLiteral() {
        std::size_t depth = 0;
        for (; pos < text_.size(); ++pos) {
            const char c = text_[pos];
            if (c == '\\') {
                ++pos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++pos;
                return true;
            }
        }
        return false;
    }

    // An array or a dictionary: Open bytes, objects, Close.
    bool SkipSequence(int depth, std::size_t open, std::string_view close) {
        // Each member is skipped one level deeper, so an array in a dictionary in an array is
        // checked against kMaxNesting.
        pos += open;
        for (;;) {
            SkipSpace();
            if (AtEnd()) return false;
            if (At(close)) {
                pos += close.size();
                return true;
            }
            if (!SkipObject(depth + 1)) return false;
        }
    }
};

}  // namespace

std::optional<std::string> DecodePdfName(std::string_view raw) {
    std::string name;
    name.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '#') {
            name += raw[i];
            continue;
        }
        // A "#" needs two hex digits after it; "#4" at the end of a name fails.
        if (i + 2 >= raw.size()) return std::nullopt;
        const int high = HexValue(raw[i + 1]), low = HexValue(raw[i + 2]);
        // "#00" is refused because a name may not hold a null byte. Otherwise "A#20B" decodes to
        // "A B".
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return name;
}

// Text with or without its "<<" is taken. Entries read before any failure are kept, and whole_ is
// set only when the dictionary ends where it should.
TPdfDictionary::TPdfDictionary(std::string_view text) {
    TObjectReader reader(text);
    reader.SkipSpace();
    const bool braced = reader.At("<<");
    if (braced) reader.pos += 2;
    for (;;) {
        reader.SkipSpace();
        if (reader.AtEnd()) {
            // Unbraced text is whole at its end; braced text that ends before ">>" is not.
            whole_ = !braced;
            return;
        }
        if (braced && reader.At(">>")) {
            whole_ = true;
            return;
        }
        // A key that is not a name, a key whose escapes fail, a missing value or an unreadable
        // value stops reading; whole_ is left as it was.
        if (!reader.At("/")) return;
        const std::optional<std::string> key = DecodePdfName(reader.Name());
        if (!key) return;
        reader.SkipSpace();
        const std::size_t start = reader.pos;
        if (reader.AtEnd() || reader.At(">>") || !reader.SkipValue()) return;
        // The value keeps its raw text, for example "12 0 R" or "[1 2 3]", so callers can resolve
        // it themselves.
        entries_.push_back(TEntry{*key, text.substr(start, reader.pos - start)});
    }
}

// A linear search: where a key repeats, its first entry is found.
const TPdfDictionary::TEntry* TPdfDictionary::Find(std::string_view key) const {
    for (const TEntry& entry : entries_)
        if (entry.Key == key) return &entry;
    return nullptr;
}

// The whole value must be "N G R" with nothing but white space or comments after it; leading white
// space fails, as the first token is then empty.
std::optional<int> TPdfDictionary::Reference(std::string_view value) {
    TObjectReader reader(value);
    std::size_t start = reader.pos;
    if (!reader.SkipObject(0)) return std::nullopt;
    const std::string_view number = value.substr(start, reader.pos - start);
    reader.SkipSpace();
    start = reader.pos;
    if (!IsDigits(number) || !reader.SkipObject(0) || !IsDigits(value.substr(start, reader.pos - start)))
        return std::nullopt;
    reader.SkipSpace();
    start = reader.pos;
    if (!reader.SkipObject(0) || value.substr(start, reader.pos - start) != "R") return std::nullopt;
    reader.SkipSpace();
    if (!reader.AtEnd()) return std::nullopt;
    // Accumulated in long long and checked after each digit, so "99999999999 0 R" gives nullopt
    // instead of overflowing int.
    long long n = 0;
    for (const char c : number) {
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return static_cast<int>(n);
}

// Inside the dictionary only bytes that open a string, a comment or a possible "<<" or ">>" change
// the state.
void TPdfDictionaryEnd::Body(char c) {
    if (c == '(') {
        state_ = TState::Literal;
        literal_ = TPdfLiteralString();
    } else if (c == '<') {
        state_ = TState::Less;
    } else if (c == '>') {
        state_ = TState::Greater;
    } else if (c == '%') {
        state_ = TState::Comment;
    }
}

// Returns how many bytes of this piece end with the closing ">>". With npos, more bytes are
// needed, or no dictionary opens the stream, or it has already ended.
std::size_t TPdfDictionaryEnd::Feed(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        switch (state_) {
            case TState::Start:
                if (PdfIsWhite(c)) break;
                // Only white space may come before the "<<"; anything else means the stream opens
                // with no dictionary.
                state_ = c == '<' ? TState::Open : TState::NoDictionary;
                break;
            case TState::Open:
                if (c != '<') {
                    state_ = TState::NoDictionary;
                    break;
                }
                depth_ = 1;
                state_ = TState::Body;
                break;
            case TState::Body:
                Body(c);
                break;
            case TState::Less:
                // "<<" opens a dictionary; any other "<" a hexadecimal string, whose first byte this is.
                if (c == '<') {
                    ++depth_;
                    state_ = TState::Body;
                } else {
                    // "<>" is an empty hexadecimal string and goes straight back to the body.
                    state_ = c == '>' ? TState::Body : TState::Hex;
                }
                break;
            case TState::Greater:
                state_ = TState::Body;
                // A lone ">" ends a hexadecimal string or means nothing, so the byte after it is
                // read as body again.
                if (c != '>') {
                    Body(c);  // after a lone ">"
                } else if (--depth_ == 0) {
                    state_ = TState::Ended;
                    return i + 1;
                }
                break;
            case TState::Hex:
                if (c == '>') state_ = TState::Body;
                break;
            case TState::Literal:
                if (literal_.Closes(c)) state_ = TState::Body;
                break;
            case TState::Comment:
                if (c == '\r' || c == '\n') state_ = TState::Body;
                break;
            case TState::NoDictionary:
            case TState::Ended:
                return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

}  // namespace lumi

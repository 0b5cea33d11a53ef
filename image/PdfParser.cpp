/*
 * Parses a PDF held wholly in memory far enough to find each page's single image. Parse reads the
 * file into buffer_. ReadStructure follows startxref through classic tables and cross-reference
 * streams from newest to oldest, with AddEntry keeping the first entry of each number, and
 * ReadPageTree takes the page list from the catalogue. LoadObject loads objects only when asked,
 * from their file offset or through a TPdfObjectStream, and memory_ records failures so they are
 * not retried. ExaminePage resolves a page's inherited attributes, the image it draws, and that
 * image's filter, colour space and stream bounds.
 */
#include "image/PdfParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "image/PdfDictionary.h"
#include "image/PdfInflate.h"

namespace lumi {

namespace {

bool IsWhite(std::uint8_t c) { return PdfIsWhite(static_cast<char>(c)); }
bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsDelimiter(std::uint8_t c) { return PdfIsDelimiter(static_cast<char>(c)); }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhite(static_cast<std::uint8_t>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && IsWhite(static_cast<std::uint8_t>(text.back()))) text.remove_suffix(1);
    return text;
}

// Reads an optionally signed decimal integer at Pos of Text; False without digits or past 32 bits.
bool ParseInt(std::string_view text, std::size_t& pos, int& value) {
    std::size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
    }
    // v is a long long, so the check against the int maximum fires before any overflow. The sign
    // is applied afterwards, so "-2147483648" is refused.
    long long v = 0;
    const std::size_t digitsStart = p;
    while (p < text.size() && IsDigit(static_cast<std::uint8_t>(text[p]))) {
        v = v * 10 + (text[p] - '0');
        if (v > std::numeric_limits<int>::max()) return false;
        ++p;
    }
    // A lone sign, or no digit at all, fails and leaves Pos where it was.
    if (p == digitsStart) return false;
    value = static_cast<int>(negative ? -v : v);
    pos = p;
    return true;
}

// Whether "G R" (a generation number and the reference mark) follows Pos; sets Pos past the R.
bool FollowsReference(std::string_view text, std::size_t& pos) {
    // The run skipped may hold any mix of spaces, line ends, tabs and digits, so after "12" the
    // text " 0 R" reaches the R.
    std::size_t p = pos;
    const std::size_t start = p;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\r' || text[p] == '\n' || text[p] == '\t' ||
                               IsDigit(static_cast<std::uint8_t>(text[p]))))
        ++p;
    // The R must follow white space and come after at least one skipped byte, so "5 0R" fails at
    // this point.
    if (p >= text.size() || text[p] != 'R' || p == start || !IsWhite(static_cast<std::uint8_t>(text[p - 1])))
        return false;
    // After the R must come white space, a delimiter or the end. "5 0 R>>" passes and "5 0 Rx"
    // fails.
    if (p + 1 < text.size() && !IsWhite(static_cast<std::uint8_t>(text[p + 1])) &&
        !IsDelimiter(static_cast<std::uint8_t>(text[p + 1])))
        return false;
    pos = p + 1;
    return true;
}

// Whether a string ("(...)" or "<...>", not a dictionary) opens Text.
bool IsStringStart(std::string_view text) {
    // "<<" opens a dictionary, so only a single "<" counts as a hexadecimal string.
    return text.starts_with("(") || (text.starts_with("<") && !text.starts_with("<<"));
}

// Appends the bytes of the string that opens Text to Bytes: a literal string with its escapes and nested
// brackets, or a hexadecimal string whose white space is passed over and whose last digit alone is
// followed by 0. False for a hexadecimal string that holds a character that is no hexadecimal digit.
bool StringBytes(std::string_view text, std::vector<std::uint8_t>& bytes) {
    if (text.starts_with("<")) {
        int high = -1;
        // Hex digits pair into bytes and white space between them is ignored. For example, <4 1
        // 42> gives 0x41 0x42.
        for (std::size_t p = 1; p < text.size() && text[p] != '>'; ++p) {
            const char c = text[p];
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            else if (IsWhite(static_cast<std::uint8_t>(c))) continue;
            else return false;
            // high holds a first digit still waiting for its partner, and -1 when none is waiting.
            // An odd count such as <414> gives 0x41 0x40.
            if (high < 0) {
                high = v;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
                high = -1;
            }
        }
        if (high >= 0) bytes.push_back(static_cast<std::uint8_t>(high * 16));
        return true;
    }
    // depth counts unescaped parentheses. The ")" that brings it back to 0 ends the string and is
    // not copied.
    int depth = 1;
    for (std::size_t p = 1; p < text.size(); ++p) {
        char c = text[p];
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            break;
        } else if (c == '\\' && p + 1 < text.size()) {
            c = text[++p];
            switch (c) {
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                // A backslash before a line end continues the line: nothing is appended, and CR LF
                // counts as a single end.
                case '\r':
                    if (p + 1 < text.size() && text[p + 1] == '\n') ++p;
                    continue;
                case '\n': continue;
                default:
                    // Up to three octal digits form one byte, so "\101" gives 'A' (65). Any other
                    // escaped byte, such as "\(" or "\\", is copied without its backslash.
                    if (c >= '0' && c <= '7') {
                        int v = c - '0';
                        for (int k = 0; k < 2 && p + 1 < text.size() && text[p + 1] >= '0' && text[p + 1] <= '7'; ++k)
                            v = v * 8 + (text[++p] - '0');
                        c = static_cast<char>(v);
                    }
            }
        }
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return true;
}

}  // namespace

// --- TPdfScanner -----------------------------------------------------------------------------------

void TPdfScanner::SkipWhite() {
    while (Cursor < size_ && IsWhite(data_[Cursor])) ++Cursor;
}

// Unlike ParseInt, no sign is read. A failure can leave Cursor past the white space and any digits
// already passed.
bool TPdfScanner::ReadInt(int& value) {
    SkipWhite();
    long long v = 0;
    const std::size_t start = Cursor;
    while (Cursor < size_ && IsDigit(data_[Cursor])) {
        v = v * 10 + (data_[Cursor] - '0');
        if (v > std::numeric_limits<int>::max()) return false;
        ++Cursor;
    }
    if (Cursor == start) return false;
    value = static_cast<int>(v);
    return true;
}

// The first test keeps the subtraction from wrapping when Cursor lies beyond the data. Cursor
// moves only on a full match.
bool TPdfScanner::Match(std::string_view word) {
    if (Cursor > size_ || size_ - Cursor < word.size()) return false;
    if (std::memcmp(data_ + Cursor, word.data(), word.size()) != 0) return false;
    Cursor += word.size();
    return true;
}

// A forward search leaves Cursor just past the match. Both directions fail for an empty word or
// one longer than the data.
bool TPdfScanner::Search(std::string_view word, bool forward) {
    if (word.empty() || word.size() > size_) return false;
    if (forward) {
        if (Cursor >= size_) return false;
        const auto* begin = data_ + Cursor;
        const auto* it = std::search(begin, data_ + size_, word.begin(), word.end());
        if (it == data_ + size_) return false;
        Cursor = static_cast<std::size_t>(it - data_) + word.size();
        return true;
    }
    // Backward: the occurrence that ends nearest before (or at) the reading point.
    for (std::size_t end = std::min(Cursor, size_); end >= word.size(); --end) {
        if (data_[end - 1] == static_cast<std::uint8_t>(word.back()) &&
            std::memcmp(data_ + end - word.size(), word.data(), word.size()) == 0) {
            Cursor = end;
            return true;
        }
    }
    return false;
}

bool TPdfScanner::SkipLiteralString() {
    // At "(": balanced parentheses, a backslash escapes the byte after it.
    int depth = 0;
    while (Cursor < size_) {
        const std::uint8_t c = data_[Cursor++];
        if (c == '\\') {
            if (Cursor < size_) ++Cursor;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return true;
        }
    }
    // An unbalanced string runs to the end and fails, with Cursor at the end of the data.
    return false;
}

// Looks for Key at the top level of the first dictionary at or after Cursor. Depth 0 (before the
// "<<") and depth 1 both count, and literal strings and nested dictionaries are skipped. The ">>"
// that closes the top dictionary ends the search. Cursor is restored in every case, even after
// Match and ReadInt moved it.
bool TPdfScanner::FindKeyInt(std::string_view key, int& value) {
    const std::size_t saved = Cursor;
    int depth = 0;
    bool found = false;
    while (Cursor < size_) {
        const std::uint8_t c = data_[Cursor];
        if (c == '(') {
            if (!SkipLiteralString()) break;
            continue;
        }
        if (c == '<' && Cursor + 1 < size_ && data_[Cursor + 1] == '<') {
            ++depth;
            Cursor += 2;
            continue;
        }
        if (c == '>' && Cursor + 1 < size_ && data_[Cursor + 1] == '>') {
            // The ">>" that closes the outer dictionary, or one met before any "<<", ends the
            // search without a value.
            if (depth <= 1) break;
            --depth;
            Cursor += 2;
            continue;
        }
        // A key must be followed by an unsigned integer. "/Prev 1234" yields 1234, and a key whose
        // value is not a number makes the call false.
        if (depth <= 1 && c == static_cast<std::uint8_t>(key.front()) && Match(key)) {
            found = ReadInt(value);
            break;
        }
        ++Cursor;
    }
    Cursor = saved;
    return found;
}

// Starting where an object's number was read, or at a cross-reference stream, finds the first
// dictionary. It returns that dictionary's inner text, with Cursor just past its ">>". The bytes
// between Cursor and the dictionary, such as "0 obj", are passed over one by one.
bool TPdfScanner::ReadDictText(std::string& text) {
    const std::size_t start = Cursor;
    while (Cursor < size_) {
        const std::uint8_t c = data_[Cursor];
        if (c == '(') {
            if (!SkipLiteralString()) return false;
            continue;
        }
        if (c == '%') {  // a comment, to the end of its line
            while (Cursor < size_ && data_[Cursor] != '\r' && data_[Cursor] != '\n') ++Cursor;
            continue;
        }
        if (c == '<' && Cursor + 1 < size_ && data_[Cursor + 1] == '<') {
            // A dictionary: nested dictionaries, strings and comments are passed whole.
            TPdfDictionaryEnd end;
            const std::size_t length = end.Feed(reinterpret_cast<const char*>(data_ + Cursor), size_ - Cursor);
            if (length == std::string_view::npos) return false;
            // Length counts both "<<" and ">>", so four bytes are removed: "<</N 3>>" (8 bytes)
            // gives "/N 3".
            text.assign(reinterpret_cast<const char*>(data_ + Cursor + 2), length - 4);
            Cursor += length;
            return true;
        }
        if (c == '<') {  // a hexadecimal string outside a dictionary
            while (Cursor < size_ && data_[Cursor] != '>') ++Cursor;
            if (Cursor >= size_) return false;
            ++Cursor;
            continue;
        }
        if (c == 'e' && size_ - Cursor >= 6 && std::memcmp(data_ + Cursor, "endobj", 6) == 0) {
            // No dictionary: the text between "obj" and "endobj".
            const std::string_view before(reinterpret_cast<const char*>(data_ + start), Cursor - start);
            // The text is not trimmed. Read from after "12", "12 0 obj 42 endobj" gives " 42 ",
            // and with no "obj" before it everything from the start is taken.
            const std::size_t obj = before.rfind("obj");
            const std::size_t from = obj == std::string_view::npos ? 0 : obj + 3;
            text.assign(before.substr(from));
            Cursor += 6;
            return true;
        }
        ++Cursor;
    }
    return false;
}

// After "stream", a single end of line (CR LF, CR or LF) is passed, so Cursor lands on the first
// data byte.
bool TPdfScanner::SeekStreamData() {
    SkipWhite();
    if (!Match("stream")) return false;
    if (Cursor < size_ && data_[Cursor] == '\r') {
        ++Cursor;
        if (Cursor < size_ && data_[Cursor] == '\n') ++Cursor;
    } else if (Cursor < size_ && data_[Cursor] == '\n') {
        ++Cursor;
    }
    return Cursor <= size_;
}

// --- text operations ---------------------------------------------------------------------------------

std::size_t TPDFParser::FindKey(std::string_view text, std::string_view key) {
    // A match counts only where the key ends a name: it must be followed by white space, a
    // delimiter or the end. So "/W" is not found inside "/Width". A key that ends in a space
    // matches wherever it occurs.
    std::size_t pos = 0;
    while ((pos = text.find(key, pos)) != std::string_view::npos) {
        const std::size_t after = pos + key.size();
        if (after >= text.size() || key.back() == ' ' || IsWhite(static_cast<std::uint8_t>(text[after])) ||
            IsDelimiter(static_cast<std::uint8_t>(text[after])))
            return pos;
        pos = after;
    }
    return std::string_view::npos;
}

// An empty Key means the value that starts Text. The result is npos when the key is absent, and
// Text's size when nothing follows the key.
std::size_t TPDFParser::ValueStart(std::string_view text, std::string_view key) {
    std::size_t p = 0;
    if (!key.empty()) {
        p = FindKey(text, key);
        if (p == std::string_view::npos) return p;
        p += key.size();
    }
    while (p < text.size() && IsWhite(static_cast<std::uint8_t>(text[p]))) ++p;
    return p;
}

bool TPDFParser::DictInt(std::string_view text, std::string_view key, int& value) {
    std::size_t p = ValueStart(text, key);
    if (p == std::string_view::npos) return false;
    return ParseInt(text, p, value);
}

// Only a value written as "N G R" gives its object number N; a plain integer is refused.
bool TPDFParser::DictReference(std::string_view text, std::string_view key, int& number) {
    std::size_t p = ValueStart(text, key);
    int value = 0;
    if (p == std::string_view::npos || !ParseInt(text, p, value) || !FollowsReference(text, p)) return false;
    number = value;
    return true;
}

// A direct integer is returned as it stands. A reference is loaded, and the first "N G R" in the
// referred object's text gives N, which is not itself loaded. Failing that, the object's leading
// integer is used, and failing that the referring number. For example, "/Count 7 0 R" with object
// 7 holding " 12 " gives 12.
bool TPDFParser::DictIntOrRef(std::string_view text, std::string_view key, int& value) {
    std::size_t p = ValueStart(text, key);
    if (p == std::string_view::npos) return false;
    int number = 0;
    if (!ParseInt(text, p, number)) return false;
    if (!FollowsReference(text, p)) {
        value = number;
        return true;
    }
    int index = 0;
    if (!LoadObject(number, index)) return false;
    const std::string target = objects_[index].Text;
    // An object that holds a reference resolves to the first object it refers to.
    std::size_t r = 0;
    // Each " R" is checked backwards for generation digits, white space and number digits, in that
    // order.
    while ((r = target.find(" R", r)) != std::string::npos) {
        std::size_t q = r;
        while (q > 0 && IsDigit(static_cast<std::uint8_t>(target[q - 1]))) --q;  // generation
        const std::size_t genStart = q;
        while (q > 0 && IsWhite(static_cast<std::uint8_t>(target[q - 1]))) --q;
        const std::size_t numEnd = q;
        while (q > 0 && IsDigit(static_cast<std::uint8_t>(target[q - 1]))) --q;
        // All three runs must be non-empty. A bare "x R" or "0R" gives no number and the search
        // moves on past this R.
        if (genStart < r && numEnd < genStart && q < numEnd) {
            std::size_t n = q;
            if (ParseInt(target, n, value)) return true;
        }
        r += 2;
    }
    int first = 0;
    if (DictInt(target, "", first)) {
        value = first;
    } else {
        value = number;
    }
    return true;
}

// /Length may be direct, or a reference to an object that holds a bare integer. An object that
// itself holds a reference is refused, not followed.
bool TPDFParser::StreamLength(std::string_view text, int& length) {
    std::size_t p = ValueStart(text, "/Length");
    if (p == std::string_view::npos) return false;
    int number = 0;
    if (!ParseInt(text, p, number)) return false;
    if (!FollowsReference(text, p)) {
        length = number;
        return true;
    }
    int index = 0;
    if (!LoadObject(number, index)) return false;
    const std::string_view target = Trim(objects_[index].Text);
    std::size_t q = 0;
    int value = 0;
    // The referred text must start with an integer that is not itself followed by "G R".
    if (!ParseInt(target, q, value) || FollowsReference(target, q)) return false;
    length = value;
    return true;
}

// An indirect value yields the referred object's trimmed text.
bool TPDFParser::ValueText(std::string_view text, std::string_view key, std::string& value) {
    std::size_t p = ValueStart(text, key);
    if (p == std::string_view::npos) return false;
    std::size_t q = p;
    int number = 0;
    if (ParseInt(text, q, number) && FollowsReference(text, q)) {
        int index = 0;
        if (!LoadObject(number, index)) return false;
        value = std::string(Trim(objects_[index].Text));
        return true;
    }
    // A direct value yields the whole rest of Text after the key, not only the value, so callers
    // read only its start.
    value = std::string(text.substr(p));
    return true;
}

// Fills items_ with numbers taken two at a time. Each TItem holds First and Second, with Second -1
// for an odd last number, and an "R" after a pair marks it as a reference. [0 0 612 792] gives
// {0,0},{612,792}, and [3 0 R 5 0 R] gives {3,0,ref},{5,0,ref}. False for an empty or unreadable
// array.
bool TPDFParser::ReadArray(std::string_view text, std::string_view key) {
    items_.clear();
    std::string indirect;
    std::size_t p = ValueStart(text, key);
    if (p == std::string_view::npos) return false;
    if (p >= text.size()) return false;
    if (text[p] != '[') {
        // An array stored as an object of its own.
        std::size_t q = p;
        int number = 0;
        // Following a reference needs a key: with an empty key the text itself must start with
        // "[".
        if (key.empty() || !ParseInt(text, q, number) || !FollowsReference(text, q)) return false;
        int index = 0;
        if (!LoadObject(number, index)) return false;
        indirect = std::string(Trim(objects_[index].Text));
        text = indirect;
        p = 0;
        if (text.empty() || text[0] != '[') return false;
    }
    ++p;
    bool waitingForSecond = false;
    // A token that does not parse whole, such as "1-2" or "..", makes the whole array fail.
    auto addToken = [&](std::string_view token) {
        double v = 0;
        if (!token.empty() && token.front() == '+') token.remove_prefix(1);
        const auto result = std::from_chars(token.data(), token.data() + token.size(), v);
        if (result.ec != std::errc() || result.ptr != token.data() + token.size()) return false;
        // Numbers are rounded half up: 611.5 gives 612 and -0.5 gives 0. The negated range test
        // also refuses NaN.
        const double rounded = std::floor(v + 0.5);
        if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
            return false;
        if (waitingForSecond) {
            items_.back().Second = static_cast<int>(rounded);
            waitingForSecond = false;
        } else {
            items_.push_back(TItem{static_cast<int>(rounded), -1, false});
            waitingForSecond = true;
        }
        return true;
    };
    std::size_t tokenStart = std::string_view::npos;
    // The loop runs one step past the text and treats the end as "]", so a number at the very end
    // is still added.
    for (; p <= text.size(); ++p) {
        const char c = p < text.size() ? text[p] : ']';
        const bool numberByte = IsDigit(static_cast<std::uint8_t>(c)) || c == '.' || c == '-' || c == '+';
        if (numberByte) {
            if (tokenStart == std::string_view::npos) tokenStart = p;
            continue;
        }
        if (tokenStart != std::string_view::npos) {
            if (!addToken(text.substr(tokenStart, p - tokenStart))) {
                items_.clear();
                return false;
            }
            tokenStart = std::string_view::npos;
        }
        // Commas are passed over like white space.
        if (IsWhite(static_cast<std::uint8_t>(c)) || c == ',') continue;
        if (c == 'R') {
            // An "R" marks the last pair added, so an "R" before any number is ignored.
            if (!items_.empty()) items_.back().IsReference = true;
            continue;
        }
        break;  // "]" or any other byte ends the array
    }
    return !items_.empty();
}

// A plain substring test anywhere in Text; names are not matched whole.
bool TPDFParser::ContainsAll(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::all_of(words.begin(), words.end(),
                       [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// --- objects -------------------------------------------------------------------------------------------

int TPDFParser::FindObject(int number) const {
    // -1 for a number that no cross-reference section lists.
    const auto it = firstEntry_.find(number);
    return it == firstEntry_.end() ? -1 : it->second;
}

void TPDFParser::SetObjectText(int number, const std::string& text) {
    const int i = FindObject(number);
    if (i < 0) return;
    // An empty text is stored as "/".
    objects_[i].Text = text.empty() ? "/" : text;
    objects_[i].Loaded = true;
}

// Fails at once for a number not listed, or one already recorded as missing or dropped. A direct
// object is read at its offset: the leading number must equal Number. Then its dictionary text, or
// the text before "endobj", is stored, with End just past it, and later calls return the stored
// text.
bool TPDFParser::LoadObject(int number, int& index) {
    index = FindObject(number);
    if (index < 0 || memory_.Missing.count(number) != 0 || memory_.Dropped.count(number) != 0) return false;
    if (objects_[index].Loaded) return true;
    // Objects that refer to themselves (a length inside its own object stream) end here.
    if (loadDepth_ >= 16) return false;
    // The guard raises loadDepth_ for this call and lowers it on every return, including
    // exceptions. Loads that nest through object streams or referenced lengths therefore count
    // towards the limit.
    struct TDepth {
        int& depth;
        explicit TDepth(int& d) : depth(d) { ++depth; }
        ~TDepth() { --depth; }
    } guard(loadDepth_);

    // Entries without a Location are type 2 entries, which live inside an object stream.
    if (!objects_[index].Location) return LoadCompressedObject(number, index);
    TPdfObj& obj = objects_[index];
    // A look-up that fails here fails for the whole parse: the object is not looked for again.
    const auto missing = [&] {
        memory_.Missing.insert(number);
        return false;
    };
    const std::size_t location = *obj.Location;
    if (location >= buffer_.size()) return missing();
    TPdfScanner scan(buffer_.data(), buffer_.size());
    scan.Cursor = location;
    int own = 0;
    // A leading number other than Number means the offset points somewhere else; the object is
    // recorded as missing.
    if (!scan.ReadInt(own) || own != number) return missing();
    std::string text;
    if (!scan.ReadDictText(text)) return missing();
    obj.Text = std::move(text);
    // End lies just past the dictionary, where StreamBytes and ExaminePage look for "stream".
    obj.End = scan.Cursor;
    obj.Loaded = true;
    return true;
}

// Data starts after the "stream" keyword that follows the dictionary. When the dictionary mentions
// /FlateDecode the data is inflated, up to kMaxStructureStream, and counted in BytesExamined;
// otherwise its bytes are copied. Compressed objects fail, since only direct objects have stream
// data in the file.
bool TPDFParser::StreamBytes(int objectNumber, std::vector<std::uint8_t>& bytes) {
    int index = 0;
    if (!LoadObject(objectNumber, index) || !objects_[index].Location) return false;
    const std::string text = objects_[index].Text;
    const std::size_t end = objects_[index].End;
    int length = 0;
    if (!StreamLength(text, length) || length < 0) return false;
    TPdfScanner scan(buffer_.data(), buffer_.size());
    scan.Cursor = end;
    if (!scan.SeekStreamData() || buffer_.size() - scan.Cursor < static_cast<std::size_t>(length)) return false;
    const std::uint8_t* data = buffer_.data() + scan.Cursor;
    if (text.find("/FlateDecode") != std::string::npos) {
        bytes = Inflate(data, static_cast<std::size_t>(length), kMaxStructureStream);
        memory_.BytesExamined += bytes.size();
    } else
        bytes.assign(data, data + length);
    return true;
}

bool TPDFParser::LoadCompressedObject(int number, int& index) {
    index = FindObject(number);
    if (index < 0 || objects_[index].Location) return false;
    if (objects_[index].Loaded) return true;
    // TKeep's destructor runs on every way out, including exceptions, so the container's place in
    // the live list is updated after each look-up.
    const int container = objects_[index].Container;
    // An object stream is opened once per parse and inflated once at most, no further than the objects sought:
    // an object its index does not list is missing at once, and one that could not be inflated gives the same
    // error again.
    struct TKeep {
        TPDFParser& parser;
        int container;
        ~TKeep() { parser.KeepObjectStream(container); }
    } keep{*this, container};
    // The first look-up of a container opens it. Later look-ups find the recorded stream, or a
    // null entry for a damaged one.
    if (memory_.ObjectStreams.count(container) == 0) {
        // A look-up that comes back into a container being opened, for instance through its own
        // /Length, fails. The number is not recorded as missing in that case.
        if (openContainers_.count(container) != 0) return false;  // the container is being read already
        openContainers_.insert(container);
        struct TClose {
            std::set<int>& open;
            int number;
            ~TClose() { open.erase(number); }
        } closer{openContainers_, container};
        // A container that cannot be opened for want of depth, or while it is being read, may be opened later.
        if (!OpenObjectStream(container) && memory_.ObjectStreams.count(container) == 0) return false;
    }
    // A null entry is a container that could not be opened. Its members are then recorded as
    // missing below.
    TPdfObjectStream* stream = memory_.ObjectStreams.at(container).get();
    if (stream != nullptr) {
        const std::uint64_t before = stream->Inflated();
        struct TCount {
            TPdfObjectStream& stream;
            std::uint64_t before;
            std::uint64_t& examined;
            ~TCount() { examined += stream.Inflated() - before; }
        } count{*stream, before, memory_.BytesExamined};
        // Every member made whole on the way is stored by SetMemberText, not only Number.
        stream->ReadMember(number, [&](int member, std::string_view bytes) { SetMemberText(container, member, bytes); });
    }
    index = FindObject(number);
    // A number that was not loaded here, and not dropped for size, is missing for the rest of the
    // parse.
    if (!objects_[index].Loaded && memory_.Dropped.count(number) == 0) memory_.Missing.insert(number);
    return objects_[index].Loaded;
}

// Moves Container to the back of LiveObjectStreams, the most recently used end. A stream that is
// null or Done leaves the list, and its inflate state has already been released.
void TPDFParser::KeepObjectStream(int container) {
    const auto opened = memory_.ObjectStreams.find(container);
    if (opened == memory_.ObjectStreams.end()) return;
    std::deque<int>& live = memory_.LiveObjectStreams;
    // Container is removed wherever it stands, so it appears at most once.
    live.erase(std::remove(live.begin(), live.end(), container), live.end());
    if (opened->second == nullptr || opened->second->Done()) return;
    live.push_back(container);
    // With one stream too many, the one at the front has gone longest without use. It is read to
    // its end, which makes it Done and releases its inflate state.
    if (live.size() <= kMaxLiveObjectStreams) return;
    // The stream used longest ago is read to its end rather than inflated again later: each stream is
    // inflated once at most, and only so many hold their inflate state.
    const int oldest = live.front();
    live.pop_front();
    TPdfObjectStream& stream = *memory_.ObjectStreams.at(oldest);
    const std::uint64_t before = stream.Inflated();
    try {
        stream.ReadRest([&](int member, std::string_view bytes) { SetMemberText(oldest, member, bytes); });
    } catch (const EPdfError&) {
        // Kept by the stream: its members raise it when they are sought.
    }
    memory_.BytesExamined += stream.Inflated() - before;
}

std::size_t TPDFParser::MemberTextBound() const {
    // The texts of object-stream members follow what the file holds: a few times its bytes, and never
    // less than one structure stream's worth.
    return std::max(kMaxStructureStream, 8 * buffer_.size());
}

// Stores a member only when the table places Number in this container and the object is not yet
// loaded. A newer direct entry, or an entry that points to another container, wins.
void TPDFParser::SetMemberText(int container, int number, std::string_view bytes) {
    const int target = FindObject(number);
    if (target < 0 || objects_[target].Location || objects_[target].Container != container || objects_[target].Loaded)
        return;
    TPdfScanner member(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    member.SkipWhite();
    std::string text;
    // A member that opens with "<<" keeps only its dictionary's inner text; any other member keeps
    // its bytes as they are.
    if (member.Cursor + 1 < member.Size() && member.Data()[member.Cursor] == '<' &&
        member.Data()[member.Cursor + 1] == '<') {
        if (!member.ReadDictText(text)) {
            memory_.Missing.insert(number);
            return;
        }
    } else {
        text.assign(bytes);
    }
    // The room left under the bound is computed without overflow. A member that would pass the
    // bound is dropped, and LoadObject refuses dropped numbers from then on.
    if (text.size() > MemberTextBound() - std::min(MemberTextBound(), memory_.MemberTextBytes)) {
        memory_.Dropped.insert(number);
        return;
    }
    memory_.MemberTextBytes += text.size();
    objects_[target].Text = text.empty() ? "/" : std::move(text);
    objects_[target].Loaded = true;
}

// damaged() records a null stream, so the container is never opened again and its members come out
// missing.
bool TPDFParser::OpenObjectStream(int container) {
    const auto damaged = [&] {
        memory_.ObjectStreams.emplace(container, nullptr);
        return false;
    };
    int ci = 0;
    // A container that failed to load because of depth or a running look-up is not recorded and
    // may be opened later; one recorded as missing is recorded as damaged.
    if (!LoadObject(container, ci)) return memory_.Missing.count(container) != 0 ? damaged() : false;
    if (!objects_[ci].Location) return damaged();  // an object stream must not itself be compressed
    const std::string text = objects_[ci].Text;
    const std::size_t dictEnd = objects_[ci].End;
    if (!ContainsAll(text, {"/Type", "/ObjStm", "/Filter", "/FlateDecode"})) return damaged();
    // columns_ and predictor_ are members shared with ReadXrefStream. Without /DecodeParms, only
    // columns_ is reset, which is enough to turn the predictor off below.
    if (text.find("/DecodeParms") != std::string::npos) {
        if (!DictInt(text, "/Columns", columns_)) columns_ = 0;
        if (!DictInt(text, "/Predictor", predictor_)) predictor_ = 0;
    } else {
        columns_ = 0;
    }
    // Only PNG predictors, those above 9, are undone row by row. /Predictor 12 with /Columns 5
    // gives rows of 6 bytes.
    const int columns = columns_ > 0 && predictor_ > 9 ? columns_ : 0;
    int first = 0, count = 0, length = 0;
    if (!DictInt(text, "/First", first) || !DictInt(text, "/N", count)) return damaged();
    // A /Length that cannot be resolved fails without recording the container, so it may be tried
    // again.
    if (!StreamLength(text, length)) return false;
    if (first < 0 || count < 0 || length < 0) return damaged();
    TPdfScanner scan(buffer_.data(), buffer_.size());
    scan.Cursor = dictEnd;
    if (!scan.SeekStreamData() || buffer_.size() - scan.Cursor < static_cast<std::size_t>(length))
        return damaged();
    auto stream = std::make_unique<TPdfObjectStream>(buffer_.data() + scan.Cursor, static_cast<std::size_t>(length),
                                                     static_cast<std::size_t>(first), count, columns,
                                                     kMaxStructureStream);
    // Only the members the table places in this stream are kept.
    bool indexed = false;
    try {
        // Only numbers the table places in this container, and that are not loaded yet, become
        // members.
        indexed = stream->ReadIndex([&](int number) {
            const int at = FindObject(number);
            return at >= 0 && !objects_[at].Location && objects_[at].Container == container && !objects_[at].Loaded;
        });
    } catch (const EPdfError&) {
        memory_.BytesExamined += stream->Inflated();
        memory_.ObjectStreams.emplace(container, std::move(stream));
        throw;
    }
    memory_.BytesExamined += stream->Inflated();
    // An index without its /N pairs is recorded as damaged.
    if (!indexed) return damaged();
    memory_.ObjectStreams.emplace(container, std::move(stream));
    return true;
}

// Widths outside 1 to 4, including a zero width, give 0. Bytes 01 02 with width 2 give 258.
std::uint32_t TPDFParser::ReadBigEndian(const std::uint8_t* bytes, int width) {
    if (width < 1 || width > 4) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | bytes[i];
    return v;
}

// Undoes one PNG filter in place: type 1 adds the left byte, 2 the byte above, 3 their average,
// and 4 the Paeth choice; any other type leaves the bytes alone. Because the row is rebuilt in
// place, "left" reads bytes already reconstructed.
void TPDFParser::UnpredictRow(std::uint8_t type, std::uint8_t* row, const std::uint8_t* previous, std::size_t count,
                              std::size_t bytesPerPixel) {
    const std::size_t bpp = std::max<std::size_t>(1, bytesPerPixel);
    for (std::size_t i = 0; i < count; ++i) {
        const int raw = row[i];
        // Bytes before the first pixel have left and upper-left values of 0.
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = previous[i];
        const int upLeft = i >= bpp ? previous[i - bpp] : 0;
        int v = raw;
        switch (type) {
            case 1: v = raw + left; break;
            case 2: v = raw + up; break;
            case 3: v = raw + (left + up) / 2; break;
            case 4: {
                const int pa = std::abs(up - upLeft), pb = std::abs(left - upLeft), pc = std::abs(left + up - 2 * upLeft);
                // Ties go to left first, then to up, then to upper-left.
                const int pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
                v = raw + pred;
                break;
            }
            default: break;
        }
        // The sum is kept modulo 256: 200 + 100 stores 44.
        row[i] = static_cast<std::uint8_t>(v);
    }
}

// Data is a series of rows, each a filter byte and rowBytes bytes. A short last row is rebuilt as
// far as it goes. With rowBytes 4 and 12 bytes, rows start at 0, 5 and 10, the last holds 1 byte,
// and 9 bytes come out.
std::vector<std::uint8_t> TPDFParser::Unpredict(const std::vector<std::uint8_t>& data, int rowBytes,
                                                int bytesPerPixel) {
    std::vector<std::uint8_t> out;
    if (rowBytes <= 0) return out;
    // A row longer than the data is never filled: it is held no longer than the data.
    const std::size_t row = std::min(static_cast<std::size_t>(rowBytes), std::max<std::size_t>(data.size(), 1));
    out.reserve(data.size() / (row + 1) * row + row);
    std::vector<std::uint8_t> prev(row, 0), cur(row, 0);
    // Each pass consumes row + 1 bytes, filter byte included.
    for (std::size_t p = 0; p < data.size(); p += row + 1) {
        const std::size_t n = std::min(row, data.size() - p - 1);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(p + 1), n, cur.begin());
        UnpredictRow(data[p], cur.data(), prev.data(), n, static_cast<std::size_t>(std::max(1, bytesPerPixel)));
        out.insert(out.end(), cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(n));
        // After the swap, prev holds the row just rebuilt, for the next row's "up" terms.
        std::swap(prev, cur);
    }
    return out;
}

// Inflates into one reused buffer of three times Length, kept between 1024 and 65536 bytes, and
// passes each filled part to Sink. It returns false as soon as the total would pass Limit, after
// passing on all earlier output. It returns true at the end of the stream and throws EPdfError for
// truncated or damaged data.
bool TPDFParser::InflatePieces(const std::uint8_t* data, std::size_t length, std::size_t limit,
                               const std::function<void(std::string_view)>& sink) {
    TPdfInflater inflater;
    z_stream& z = inflater.Stream();
    // For a 100-byte input the buffer is 1024 bytes, and for 30000 bytes it is 65536.
    std::vector<char> piece(std::min<std::size_t>(std::max<std::size_t>(length * 3, 1024), 1u << 16));
    z.next_in = const_cast<Bytef*>(data);
    std::size_t inLeft = length;
    std::size_t total = 0;
    for (;;) {
        const uInt inChunk = static_cast<uInt>(std::min<std::size_t>(inLeft, 1u << 30));
        z.avail_in = inChunk;
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = static_cast<uInt>(piece.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        // zlib moves next_in itself; only the count of bytes left is kept here.
        inLeft -= inChunk - z.avail_in;
        const std::size_t got = piece.size() - z.avail_out;
        if (got > limit - total) return false;
        total += got;
        if (got > 0) sink(std::string_view(piece.data(), got));
        if (rc == Z_STREAM_END) return true;
        // Data that runs out before the stream's end shows as a buffer error with all input used
        // and room still in the output.
        if (rc == Z_BUF_ERROR && inLeft == 0 && z.avail_in == 0 && z.avail_out != 0)
            throw EPdfError("Flate stream is truncated");
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw EPdfError("Flate stream is damaged");
    }
}

std::vector<std::uint8_t> TPDFParser::Inflate(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    // Inflated twice, first only to learn its size: the result is held once, never grown by copying.
    std::size_t size = 0;
    if (!InflatePieces(data, length, limit, [&](std::string_view piece) { size += piece.size(); }))
        throw EPdfError("Flate stream inflates past its size limit");
    std::vector<std::uint8_t> out;
    out.reserve(size);
    // The second pass inflates the same bytes under the same limit, so it ends where the first did
    // and its result is not checked.
    InflatePieces(data, length, limit, [&](std::string_view piece) { out.insert(out.end(), piece.begin(), piece.end()); });
    return out;
}

// --- parse -------------------------------------------------------------------------------------------

void TPDFParser::Clear() {
    // Every table is given back, not only emptied: each page of a file loaded at once keeps its parser,
    // and a file of many pages would otherwise keep its page list once per page.
    objects_ = std::vector<TPdfObj>();
    firstEntry_ = std::unordered_map<int, int>();
    items_ = std::vector<TItem>();
    pages_ = std::vector<TPdfPageInfo>();
    buffer_ = std::vector<std::uint8_t>();
    lastStream_ = nullptr;
    lastOutcome_ = false;
    openContainers_.clear();
    // memory_ holds the caches of one parse: numbers recorded as missing or dropped, opened object
    // streams, inherited attributes and byte counts.
    memory_ = TParseMemory();
}

// Compares the stream with buffer_ from the start, chunk by chunk. A different size or a short
// read counts as a difference.
bool TPDFParser::SameAsLast(TStream& source) {
    if (source.Size() != static_cast<std::int64_t>(buffer_.size())) return false;
    source.SetPosition(0);
    std::vector<std::uint8_t> chunk(1 << 16);
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const std::size_t n = std::min(chunk.size(), buffer_.size() - done);
        if (source.Read(chunk.data(), n) != n) return false;
        if (std::memcmp(chunk.data(), buffer_.data() + done, n) != 0) return false;
        done += n;
    }
    return true;
}

bool TPDFParser::Parse(TStream& source) {
    // A repeated Parse of the same stream object with the same bytes keeps the tables and returns
    // the earlier outcome. The stream is left at its end, as after a full read.
    if (lastStream_ == &source && SameAsLast(source)) {
        source.Seek(0, TSeekOrigin::soEnd);
        return lastOutcome_;
    }
    Clear();
    const std::int64_t size = source.Size();
    // Sizes above half the range of size_t are refused before the buffer is allocated.
    if (size < 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max() / 2)
        throw EPdfError("PDF file too large");
    buffer_.resize(static_cast<std::size_t>(size));
    source.SetPosition(0);
    source.ReadBuffer(buffer_.data(), buffer_.size());
    lastOutcome_ = ReadStructure();
    lastStream_ = &source;
    return lastOutcome_;
}

bool TPDFParser::ReadStructure() {
    pageCount_ = 0;
    if (buffer_.size() < 5 || std::memcmp(buffer_.data(), "%PDF-", 5) != 0) return false;
    TPdfScanner scan(buffer_.data(), buffer_.size());
    // The backward search starts five bytes before the end, so "startxref" must end at least five
    // bytes before the end of the file. The offset after it is then read with ReadInt.
    scan.Cursor = buffer_.size() - 5;
    int offset = 0;
    if (!scan.Search("startxref", false) || !scan.ReadInt(offset)) return false;
    int root = -1;
    std::set<std::size_t> visited;
    std::size_t next = static_cast<std::size_t>(offset);
    bool first = true;
    // Sections from the newest to the oldest; a /Prev that comes back to a section read ends the chain.
    while (visited.insert(next).second) {
        if (next >= buffer_.size()) {
            // If the newest section fails, the parse fails. If an older one fails, the chain only
            // stops, and the entries read so far are kept.
            if (first) return false;
            break;
        }
        const bool classic = buffer_.size() - next >= 4 && std::memcmp(buffer_.data() + next, "xref", 4) == 0;
        std::size_t prev = next;
        const bool ok = classic ? ReadClassicTable(next, root) : ReadXrefStream(next, root);
        if (!ok) {
            if (first) return false;
            break;
        }
        first = false;
        // Both readers change the offset only when they find /Prev, so an unchanged offset ends
        // the chain.
        if (next == prev) break;  // no /Prev
    }
    return ReadPageTree(root);
}

// offset + 4 passes "xref". Each subsection is a header "first count" followed by count entry
// lines, of which only the leading offset is read; the rest of each line is passed over unread. A
// table without a trailer still counts as read.
bool TPDFParser::ReadClassicTable(std::size_t& offset, int& root) {
    TPdfScanner scan(buffer_.data(), buffer_.size());
    scan.Cursor = offset + 4;
    for (;;) {
        int firstNumber = 0, count = 0;
        // No further subsection header: the table ends here and still counts as read.
        if (!scan.ReadInt(firstNumber) || !scan.ReadInt(count)) return true;
        scan.SkipWhite();
        for (int i = 0; i < count; ++i) {
            int entryOffset = 0;
            if (!scan.ReadInt(entryOffset)) return false;
            const long long number = static_cast<long long>(firstNumber) + i;
            if (number > std::numeric_limits<int>::max()) return false;
            TPdfObj obj;
            obj.Number = static_cast<int>(number);
            obj.Offset = entryOffset;
            obj.Location = static_cast<std::size_t>(entryOffset);
            // Entries go in from number firstNumber on, so "10 2" lists objects 10 and 11.
            AddEntry(std::move(obj));
            while (!scan.AtEnd() && scan.Peek() != '\r' && scan.Peek() != '\n') ++scan.Cursor;
            while (!scan.AtEnd() && (scan.Peek() == '\r' || scan.Peek() == '\n')) ++scan.Cursor;
        }
        scan.SkipWhite();
        // A digit after the entries starts another subsection.
        if (!scan.AtEnd() && IsDigit(scan.Peek())) continue;
        if (!scan.Match("trailer")) return true;
        int value = 0;
        // Sections come newest first, so the first /Root found is kept and older ones are ignored.
        if (scan.FindKeyInt("/Root", value) && root < 0) root = value;
        // FindKeyInt starts just after "trailer", so it finds the trailer dictionary's own /Prev.
        if (scan.FindKeyInt("/Prev", value)) offset = static_cast<std::size_t>(value);
        return true;
    }
}

bool TPDFParser::ReadXrefStream(std::size_t& offset, int& root) {
    TPdfScanner scan(buffer_.data(), buffer_.size());
    scan.Cursor = offset;
    std::string text;
    if (!scan.ReadDictText(text)) return false;
    if (!ContainsAll(text, {"/Type", "/XRef", "/Filter", "/FlateDecode"})) return false;
    int value = 0;
    if (DictInt(text, "/Root", value) && root < 0) root = value;
    if (!DictInt(text, "/Columns", columns_)) columns_ = 0;
    predictor_ = 0;
    if (columns_ > 0 && !DictInt(text, "/Predictor", predictor_)) predictor_ = 0;
    // ReadArray pairs numbers, so a /W of exactly three numbers yields two items, the second with
    // Second unset.
    if (!ReadArray(text, "/W") || items_.size() != 2 || items_[1].Second != -1) return false;
    const int w0 = items_[0].First, w1 = items_[0].Second, w2 = items_[1].First;
    // The type field must be one byte wide, and the other two fields 0 to 4 bytes each.
    if (w0 != 1 || w1 < 0 || w1 > 4 || w2 < 0 || w2 > 4) return false;
    const std::size_t width = static_cast<std::size_t>(w0 + w1 + w2);
    std::vector<std::pair<int, int>> sections;
    // /Index pairs are (first number, count). A negative value fails the section.
    if (ReadArray(text, "/Index")) {
        for (const TItem& item : items_) {
            if (item.Second < 0 || item.First < 0) return false;
            sections.emplace_back(item.First, item.Second);
        }
    }
    int length = 0;
    // Unlike StreamLength, /Length here must be a direct integer.
    if (!DictInt(text, "/Length", length) || length < 0) return false;
    if (!scan.SeekStreamData() || buffer_.size() - scan.Cursor < static_cast<std::size_t>(length)) return false;
    // Every object takes at least a byte of the file: all sections together list at most one row per byte,
    // and a stream is inflated no further than that.
    const std::size_t allowed = buffer_.size() - std::min(buffer_.size(), memory_.XrefRows);
    const std::size_t columns = static_cast<std::size_t>(std::max(columns_, 1));
    // With a predictor, each row of width bytes carries a share of the filter bytes, rounded up.
    // Width 5 with 5 columns gives (5·6+4)/5 = 6 bytes per row.
    const std::size_t rowBytes =
        columns_ > 0 && predictor_ > 9 ? (width * (columns + 1) + columns - 1) / columns : width;
    // allowed is the file's byte count less the rows already listed. For a 1000-byte file with no
    // rows listed yet and width 5 without a predictor, the limit is 1001·5 = 5005 bytes, unless
    // kMaxStructureStream is smaller.
    const std::size_t limit = std::min(kMaxStructureStream, (allowed + 1) * rowBytes);
    const auto tooMany = [&] {
        return EPdfError("The cross-reference stream lists more objects than the file's " +
                         std::to_string(buffer_.size()) + " bytes can hold");
    };
    std::vector<std::uint8_t> decoded;
    if (!InflatePieces(buffer_.data() + scan.Cursor, static_cast<std::size_t>(length), limit,
                       [&](std::string_view piece) { decoded.insert(decoded.end(), piece.begin(), piece.end()); })) {
        // When the row bound, not the general cap, stopped the inflation, the error names the
        // file's size.
        if (limit < kMaxStructureStream) throw tooMany();
        throw EPdfError("Flate stream inflates past its size limit");
    }
    memory_.BytesExamined += decoded.size();
    // Rows are /Columns bytes wide with one byte per pixel.
    if (columns_ > 0 && predictor_ > 9) decoded = Unpredict(decoded, columns_);
    // A decoded length that is not a whole number of rows fails the section.
    if (decoded.size() % width != 0) return false;
    if (decoded.size() / width > allowed) throw tooMany();
    memory_.XrefRows += decoded.size() / width;
    // Without /Index, one section covers every row from object 0.
    if (sections.empty()) sections.emplace_back(0, static_cast<int>(decoded.size() / width));
    std::size_t pos = 0;
    for (const auto& [firstNumber, count] : sections) {
        // Sections that claim more rows than were decoded stop at the end of the data.
        for (int i = 0; i < count && pos + width <= decoded.size(); ++i, pos += width) {
            const long long number = static_cast<long long>(firstNumber) + i;
            if (number > std::numeric_limits<int>::max()) return false;
            const std::uint8_t type = decoded[pos];
            const std::uint32_t f1 = ReadBigEndian(&decoded[pos + 1], w1);
            const std::uint32_t f2 = ReadBigEndian(&decoded[pos + 1 + w1], w2);
            // A first field above the int maximum skips the entry.
            if (f1 > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) continue;
            TPdfObj obj;
            obj.Number = static_cast<int>(number);
            // Type 1 is a direct object at file offset f1. Type 2 lies in object stream f1, and
            // Offset then holds f2, its index there. Every other type, including 0, is skipped.
            if (type == 1) {
                if (f1 >= buffer_.size()) continue;  // no object outside the file
                obj.Container = -1;
                obj.Offset = static_cast<int>(f1);
                obj.Location = f1;
            } else if (type == 2) {
                // Location stays empty, which is how LoadObject tells a compressed object from a
                // direct one.
                obj.Container = static_cast<int>(f1);
                obj.Offset = static_cast<int>(std::min<std::uint32_t>(f2, std::numeric_limits<int>::max()));
            } else {
                continue;
            }
            AddEntry(std::move(obj));
        }
    }
    // /Prev is read only as a direct, non-negative integer.
    if (DictInt(text, "/Prev", value) && value >= 0) offset = static_cast<std::size_t>(value);
    return true;
}

void TPDFParser::AddEntry(TPdfObj&& entry) {
    // Sections are read from the newest to the oldest: an older entry of a number is never used.
    if (firstEntry_.emplace(entry.Number, static_cast<int>(objects_.size())).second)
        objects_.push_back(std::move(entry));
}

// From the catalogue's /Pages, reads /Count and walks down the tree. A node whose /Kids has
// exactly /Count entries is taken as the page list, unless its first kid is itself a node;
// otherwise the walk goes on into the first kid. /Count 3 with /Kids [4 0 R 5 0 R 6 0 R] gives
// pages 4, 5 and 6.
bool TPDFParser::ReadPageTree(int root) {
    int index = 0;
    if (root < 0 || !LoadObject(root, index)) return false;
    int node = 0;
    // DictInt reads the leading integer, so "/Pages 2 0 R" gives object 2.
    if (!DictInt(objects_[index].Text, "/Pages", node) || !LoadObject(node, index)) return false;
    std::string nodeText = objects_[index].Text;
    // /Count may be written directly or as a reference, and it must be at least 1.
    if (!DictIntOrRef(nodeText, "/Count", pageCount_) || pageCount_ < 1) return false;
    std::set<int> visited{node};
    for (;;) {
        if (!ReadArray(nodeText, "/Kids") || items_.empty()) return false;
        // A node counts as a page node only by the presence of both "/Kids" and "/Pages" in its
        // text.
        bool pagesHere = items_.size() == static_cast<std::size_t>(pageCount_);
        if (pagesHere) {
            // A single kid that is itself a page node is descended into.
            const std::vector<TItem> kids = items_;
            int kidIndex = 0;
            if (LoadObject(kids[0].First, kidIndex) && FindKey(objects_[kidIndex].Text, "/Kids") != std::string::npos &&
                objects_[kidIndex].Text.find("/Pages") != std::string::npos)
                pagesHere = false;
            items_ = kids;
        }
        if (pagesHere) break;
        // Only the first kid is followed. The visited set ends the walk if the tree loops back.
        node = items_[0].First;
        if (!visited.insert(node).second || !LoadObject(node, index)) return false;
        nodeText = objects_[index].Text;
    }
    // Only object numbers are filled in; everything else about a page waits for ReadPageInfo.
    pages_.assign(static_cast<std::size_t>(pageCount_), TPdfPageInfo{});
    for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i].ObjectNumber = items_[i].First;
    return true;
}

// --- pages -------------------------------------------------------------------------------------------

bool TPDFParser::GetPageInfo(int pageIndex, TPdfPageInfo& info) const {
    if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages_.size()) return false;
    info = pages_[static_cast<std::size_t>(pageIndex)];
    return true;
}

// A negative Length marks a page not yet examined. Length is set to 0 before ExaminePage runs, so
// a page that fails stays at 0, is not examined again, and returns false.
bool TPDFParser::ReadPageInfo(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= pageCount_ || static_cast<std::size_t>(pageIndex) >= pages_.size())
        return false;
    TPdfPageInfo& page = pages_[static_cast<std::size_t>(pageIndex)];
    if (page.Length < 0) {
        page.Length = 0;
        if (!ExaminePage(page)) {
            page.Length = 0;
            return false;
        }
    }
    return page.Length > 0 && page.Data.has_value();
}

namespace {

// Where Key ("/MediaBox") stands in the dictionary Text itself: "Key value"; none when it does not, Whole
// telling whether the dictionary was read to its end. Parent: the page tree parent the dictionary names,
// -1 when none.
std::optional<std::string> OwnAttribute(std::string_view text, std::string_view key, bool& whole, int& parent) {
    const TPdfDictionary dictionary(text);
    whole = dictionary.Whole();
    const TPdfDictionary::TEntry* up = dictionary.Find("Parent");
    parent = up != nullptr ? TPdfDictionary::Reference(up->Value).value_or(-1) : -1;
    const TPdfDictionary::TEntry* entry = dictionary.Find(key.substr(1));
    if (entry == nullptr) return std::nullopt;
    // Key "/MediaBox" with value "[0 0 612 792]" gives "/MediaBox [0 0 612 792]". ReadArray and
    // DictIntOrRef read that text with the same key.
    return std::string(key) + " " + std::string(entry->Value);
}

}  // namespace

// The page's own value is kept in memory_.Attributes under the page number. No value in a
// dictionary not read whole gives an uncertain empty answer, and no value and no /Parent gives the
// default answer. Otherwise the walk goes up from the parent.
TPDFParser::TInherited TPDFParser::InheritedText(int pageNumber, const std::string& pageText, std::string_view key) {
    bool whole = false;
    int parent = -1;
    if (std::optional<std::string> own = OwnAttribute(pageText, key, whole, parent)) {
        std::string& kept = memory_.Attributes[{pageNumber, std::string(key)}];
        kept = std::move(*own);
        return TInherited{&kept, pageNumber, true};
    }
    if (!whole) return TInherited{nullptr, -1, false};
    if (parent < 0) return TInherited{};
    return NodeAttribute(parent, key);
}

TPDFParser::TInherited TPDFParser::NodeAttribute(int node, std::string_view key) {
    // Up the parents to the first that has the key or whose answer is known; each node passed on the way
    // is marked (-2) while the walk goes on, so that parents that loop back end it.
    constexpr int kNone = -1, kPassing = -2, kUnread = -3;
    std::vector<int> passed;
    int found = kNone;
    for (int at = node;;) {
        // try_emplace marks a node met for the first time as kPassing. A node already known gives
        // its stored answer, and one still marked kPassing means the walk has looped back, which
        // ends it with none.
        const auto [known, fresh] = memory_.InheritedFrom.try_emplace({at, std::string(key)}, kPassing);
        if (!fresh) {
            found = known->second == kPassing ? kNone : known->second;
            break;
        }
        passed.push_back(at);
        int index = 0;
        if (!LoadObject(at, index)) break;
        bool whole = false;
        int parent = -1;
        const std::string& text = objects_[static_cast<std::size_t>(index)].Text;
        if (std::optional<std::string> own = OwnAttribute(text, key, whole, parent)) {
            memory_.Attributes[{at, std::string(key)}] = std::move(*own);
            found = at;
            break;
        }
        if (!whole) {
            // A dictionary that could not be read whole leaves the answer unknown instead of none.
            found = kUnread;
            break;
        }
        if (parent < 0) break;
        at = parent;
    }
    // Every node passed stores the same answer, so later pages beneath them do not walk again.
    for (const int n : passed) memory_.InheritedFrom[{n, std::string(key)}] = found;
    // Certain is false only for kUnread. kNone covers no key up to the root, a loop and a node
    // that cannot be loaded.
    if (found < 0) return TInherited{nullptr, -1, found != kUnread};
    return TInherited{&memory_.Attributes.at({found, std::string(key)}), found, true};
}

const TPDFParser::TXObjects& TPDFParser::PageXObjects(int pageNumber, const std::string& pageText) {
    const TInherited resources = InheritedText(pageNumber, pageText, "/Resources");
    if (resources.Text == nullptr) return resources.Certain ? NoXObjects() : UnreadableXObjects();
    // The prefix "/Resources " is removed from the stored text, so ResourcesXObjects gets only the
    // value.
    return ResourcesXObjects(resources.Owner, std::string_view(*resources.Text).substr(std::strlen("/Resources ")));
}

bool TPDFParser::ReadColorSpace(std::string_view imageText, TPdfPageInfo& page, int bitsPerComponent) {
    std::size_t maskAt = FindKey(imageText, "/ImageMask");
    // maskAt + 10 passes "/ImageMask".
    if (maskAt != std::string_view::npos && Trim(imageText.substr(maskAt + 10)).starts_with("true")) {
        page.BitsPerPixel = 1;
        page.MinIsBlack = true;  // a sample 0 paints the (black) fill colour
        return true;
    }
    std::string space;
    // Without /ColorSpace, bits per pixel equal bitsPerComponent and a sample of 0 is black.
    if (!ValueText(imageText, "/ColorSpace", space)) {
        page.BitsPerPixel = bitsPerComponent;
        page.MinIsBlack = true;
        return true;
    }
    // Colour components of a colour space written as a name or an array.
    auto components = [this](std::string_view cs, int& count) {
        cs = Trim(cs);
        if (cs.starts_with("[")) cs = Trim(cs.substr(1));
        // Names are matched by prefix, so "[/DeviceGray]" and "/G" both give one component.
        if (cs.starts_with("/DeviceGray") || cs.starts_with("/CalGray") || cs.starts_with("/G")) {
            count = 1;
            return true;
        }
        if (cs.starts_with("/DeviceRGB") || cs.starts_with("/CalRGB") || cs.starts_with("/RGB")) {
            count = 3;
            return true;
        }
        // "[/ICCBased 7 0 R]": ValueText reads the profile object's dictionary text, and its /N
        // must be 1 or 3. Any other colour space fails.
        if (cs.starts_with("/ICCBased")) {
            std::string profile;
            int n = 0;
            if (ValueText(cs, "/ICCBased", profile) && DictInt(profile, "/N", n) && (n == 1 || n == 3)) {
                count = n;
                return true;
            }
        }
        return false;
    };
    std::string_view cs = Trim(space);
    int count = 0;
    if (cs.starts_with("[") && Trim(cs.substr(1)).starts_with("/Indexed")) {
        // [/Indexed base hival lookup]
        std::string_view rest = Trim(Trim(cs.substr(1)).substr(8));
        std::string baseText;
        std::size_t p = 0;
        // A base written as an array runs to its first "]", for example [/ICCBased 7 0 R].
        if (rest.starts_with("[")) {
            p = rest.find(']');
            if (p == std::string_view::npos) return false;
            baseText = std::string(rest.substr(0, p + 1));
            ++p;
        } else if (rest.starts_with("/")) {
            // A base written as a name runs to the first white space or delimiter.
            p = 1;
            while (p < rest.size() && !IsWhite(static_cast<std::uint8_t>(rest[p])) &&
                   !IsDelimiter(static_cast<std::uint8_t>(rest[p])))
                ++p;
            baseText = std::string(rest.substr(0, p));
        } else {
            // Otherwise the base is a reference, and the referred object's text is read as the
            // base.
            int number = 0;
            if (!ParseInt(rest, p, number) || !FollowsReference(rest, p)) return false;
            int index = 0;
            if (!LoadObject(number, index)) return false;
            baseText = objects_[index].Text;
        }
        int baseCount = 0;
        if (!components(baseText, baseCount)) return false;
        while (p < rest.size() && IsWhite(static_cast<std::uint8_t>(rest[p]))) ++p;
        int hival = 0;
        // hival is the highest palette index, from 0 to 255.
        if (!ParseInt(rest, p, hival) || hival < 0 || hival > 255) return false;
        while (p < rest.size() && IsWhite(static_cast<std::uint8_t>(rest[p]))) ++p;
        // The lookup: a string, a reference to an object that holds one, or a reference to a stream.
        std::string_view lookupText = rest.substr(std::min(p, rest.size()));
        std::string indirect;
        std::vector<std::uint8_t> lookup;
        // A referenced lookup is a string when the referred object's text opens with one.
        // Otherwise it must be a stream, whose bytes StreamBytes reads.
        if (int number = 0; ParseInt(rest, p, number)) {
            int index = 0;
            if (!FollowsReference(rest, p) || !LoadObject(number, index)) return false;
            indirect = std::string(Trim(objects_[static_cast<std::size_t>(index)].Text));
            lookupText = indirect;
            // A referenced string is decoded by StringBytes below.
            if (!IsStringStart(lookupText) && !StreamBytes(number, lookup)) return false;
        } else if (!IsStringStart(lookupText)) {
            return false;
        }
        if (IsStringStart(lookupText) && !StringBytes(lookupText, lookup)) {
            page.Refusal = "the image's palette is damaged: its hexadecimal string holds a character that is not a "
                           "hexadecimal digit";
            return false;
        }
        // hival 1 over an RGB base needs 2 entries × 3 = 6 lookup bytes. Any extra bytes are
        // ignored.
        const std::size_t entries = static_cast<std::size_t>(hival) + 1;
        if (lookup.size() < entries * static_cast<std::size_t>(baseCount)) {
            page.Refusal = "the image's palette is damaged: it holds " + std::to_string(lookup.size() / baseCount) +
                           " of its " + std::to_string(entries) + " colours";
            return false;
        }
        page.Palette.resize(entries * 3);
        // A grey base repeats its one byte into all three channels. With an RGB base, entry 2
        // takes lookup bytes 6, 7 and 8.
        for (std::size_t i = 0; i < entries; ++i)
            for (int k = 0; k < 3; ++k) page.Palette[i * 3 + k] = lookup[i * baseCount + (baseCount == 3 ? k : 0)];
        // A palette image keeps bitsPerComponent as its bits per pixel and leaves MinIsBlack
        // unchanged.
        page.BitsPerPixel = bitsPerComponent;
        return true;
    }
    if (!components(cs, count)) return false;
    // 8-bit RGB gives 24 bits per pixel, and only single-component spaces have MinIsBlack set.
    page.BitsPerPixel = bitsPerComponent * count;
    page.MinIsBlack = count == 1;
    return true;
}

bool TPDFParser::ExaminePage(TPdfPageInfo& page) {
    int index = 0;
    if (!LoadObject(page.ObjectNumber, index)) return false;
    const std::string pageText = objects_[index].Text;

    // The box must read as exactly four numbers, which ReadArray pairs as (X0, Y0) and (X1, Y1).
    const TInherited box = InheritedText(page.ObjectNumber, pageText, "/MediaBox");
    if (box.Text == nullptr || !ReadArray(*box.Text, "/MediaBox") || items_.size() != 2 || items_[1].Second == -1)
        return false;
    page.X0 = items_[0].First;
    page.Y0 = items_[0].Second;
    page.X1 = items_[1].First;
    page.Y1 = items_[1].Second;

    int rotate = 0;
    if (const TInherited text = InheritedText(page.ObjectNumber, pageText, "/Rotate");
        text.Text != nullptr && DictIntOrRef(*text.Text, "/Rotate", rotate)) {
        // The angle is brought into 0 to 359: -90 becomes 270, and 45, not a multiple of 90,
        // becomes 0.
        rotate %= 360;
        if (rotate < 0) rotate += 360;
        if (rotate % 90 != 0) rotate = 0;
    }
    page.Rotate = rotate;

    // The resources: the page's own, or those of the nearest parent that has some.
    const TXObjects& xobjects = PageXObjects(page.ObjectNumber, pageText);
    const std::string formRefusal = "the image is drawn inside a form, which is not read";
    const std::string uncounted = ", so the images it draws cannot be counted";
    std::size_t content = 0;
    // The page dictionary is parsed as a whole to find /Contents, and to tell whether its absence
    // is certain.
    const TPdfDictionary pageDictionary(pageText);
    const TPdfDictionary::TEntry* contents = pageDictionary.Find("Contents");
    int image = -1;
    if (contents == nullptr && !pageDictionary.Whole()) {
        page.Refusal = "its dictionary cannot be read whole" + uncounted;
        return false;
    }
    if (contents == nullptr) {
        // A page without content: the first entry of its XObjects.
        if (xobjects.First < 0) return false;
        image = xobjects.First;
        // A first XObject that is not an image is examined as a form. An unknown answer, or a form
        // that shows an image, sets a refusal.
        if (!IsImage(image)) {
            const TFormVerdict verdict = FormShows(image, xobjects, kMaxFormDepth, content);
            if (verdict.Shows == TShows::shUnknown) page.Refusal = verdict.Unknown + uncounted;
            else if (verdict.Shows == TShows::shImage) page.Refusal = formRefusal;
            if (!page.Refusal.empty()) return false;
        }
    } else {
        // The image the content draws; a page whose images cannot all be counted, or that draws more than
        // one, is not taken for its first image.
        const TDrawnImages drawn = DrawnImages(ContentStreams("/Contents " + std::string(contents->Value)), xobjects,
                                               kMaxFormDepth, content);
        // DrawnImages is -1 when the count could not be established.
        page.DrawnImages = drawn.Unknown.empty() ? drawn.Count : -1;
        if (!drawn.Unknown.empty()) page.Refusal = drawn.Unknown + uncounted;
        else if (drawn.Count <= 1 && drawn.Form >= 0) page.Refusal = formRefusal;
        else if (drawn.Count == 1 && drawn.Image < 0) page.Refusal = "its image is written inline in its content, which is not read";
        // Several drawn images, or none and no form, fail without a refusal text.
        if (!page.Refusal.empty() || drawn.Count != 1) return false;
        image = drawn.Image;
    }
    // The image must be a direct object, since its stream data is read from the file.
    if (!LoadObject(image, index) || !objects_[index].Location) return false;
    const std::string imageText = objects_[index].Text;
    const std::size_t imageEnd = objects_[index].End;

    int bits = 0, length = 0;
    if (!DictIntOrRef(imageText, "/Width", page.Width) || !DictIntOrRef(imageText, "/Height", page.Height) ||
        !StreamLength(imageText, length))
        return false;
    // An image mask may leave out /BitsPerComponent and is then read as 1 bit.
    if (!DictIntOrRef(imageText, "/BitsPerComponent", bits)) {
        if (FindKey(imageText, "/ImageMask") == std::string::npos) return false;
        bits = 1;
    }
    // The sizes and the length must be positive, and the bits per component from 1 to 16.
    if (page.Width <= 0 || page.Height <= 0 || bits <= 0 || bits > 16 || length <= 0) return false;
    page.BitsPerComponent = bits;

    // The filter: one name, or an array of one name; a chain of filters is not read.
    page.Compression = 1;
    std::string filter;
    if (ValueText(imageText, "/Filter", filter)) {
        std::string_view f = Trim(filter);
        if (f.starts_with("[")) {
            const std::size_t close = f.find(']');
            if (close == std::string_view::npos) return false;
            f = Trim(f.substr(1, close - 1));
            // An array holding more or fewer than one name gives Compression 0, with Filter
            // holding the array's inside.
            if (std::count(f.begin(), f.end(), '/') != 1) {
                page.Compression = 0;
                page.Filter = std::string(f);
            }
        }
        if (page.Compression != 0) {
            std::size_t end = 1;
            while (end < f.size() && !IsWhite(static_cast<std::uint8_t>(f[end])) &&
                   !IsDelimiter(static_cast<std::uint8_t>(f[end])))
                ++end;
            page.Filter = std::string(f.substr(0, std::min(end, f.size())));
            // Each known filter, full or abbreviated name, maps to its code, and any other filter
            // gives Compression 0. The CCITT code 4 is refined below by /K.
            if (page.Filter == "/DCTDecode" || page.Filter == "/DCT") page.Compression = 7;
            else if (page.Filter == "/FlateDecode" || page.Filter == "/Fl") page.Compression = 32946;
            else if (page.Filter == "/RunLengthDecode" || page.Filter == "/RL") page.Compression = 32773;
            else if (page.Filter == "/CCITTFaxDecode" || page.Filter == "/CCF") page.Compression = 4;
            else page.Compression = 0;
        }
    }
    // DCT images skip the colour space; their bits per pixel are set to the bits per component
    // below. Compression 0 with Filter "colour space" puts the cause in the same field an unknown
    // filter fills.
    if (page.Compression != 0 && page.Compression != 7 && !ReadColorSpace(imageText, page, bits)) {
        page.Compression = 0;
        page.Filter = "colour space";
    }
    if (page.Compression == 7) {
        page.BitsPerPixel = bits;
        // Every pair must be [1 0]: a four-component /Decode [1 0 1 0 1 0 1 0] gives four {1,0}
        // items and sets the flag.
        page.InvertedDecode = ReadArray(imageText, "/Decode") && !items_.empty() &&
                              std::all_of(items_.begin(), items_.end(),
                                          [](const TItem& item) { return item.First == 1 && item.Second == 0; });
    }
    if (page.Compression == 4) {
        // K < 0 Group 4, K = 0 Group 3 one-dimensional, K > 0 Group 3 two-dimensional; no /K is 0.
        int k = 0;
        // /K is read anywhere in the image text, including its /DecodeParms.
        if (!DictInt(imageText, "/K", k)) k = 0;
        page.Compression = k < 0 ? 4 : (k == 0 ? 2 : 3);
        const std::size_t black = FindKey(imageText, "/BlackIs1");
        const bool blackIs1 =
            black != std::string::npos && Trim(std::string_view(imageText).substr(black + 9)).starts_with("true");
        // Coded black runs are black unless BlackIs1 says that they are the 1 samples of DeviceGray.
        page.MinIsBlack = blackIs1;
        page.BitsPerPixel = 1;
    }
    if (page.Compression == 32946) {
        // Without /Columns, the predictor rows are as wide as the image; /Colors defaults to 0.
        if (!DictInt(imageText, "/Predictor", page.Predictor)) page.Predictor = 0;
        if (!DictInt(imageText, "/Columns", page.PredictorColumns)) page.PredictorColumns = page.Width;
        if (!DictInt(imageText, "/Colors", page.PredictorColors)) page.PredictorColors = 0;
    }
    // A /Decode of [1 0] swaps black and white of a grey or black-and-white image.
    if (page.Palette.empty() && page.BitsPerPixel == bits && ReadArray(imageText, "/Decode") && items_.size() == 1 &&
        items_[0].First == 1 && items_[0].Second == 0)
        page.MinIsBlack = !page.MinIsBlack;

    // Data starts after "stream", past the image dictionary's end.
    TPdfScanner scan(buffer_.data(), buffer_.size());
    scan.Cursor = imageEnd;
    if (!scan.SeekStreamData()) return false;
    // Data is the file offset of the first data byte.
    page.Data = scan.Cursor;
    // A length that runs past the end of the file is cut at the end.
    page.Length = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(length), buffer_.size() - scan.Cursor));
    return page.Length > 0;
}

}  // namespace lumi

#pragma once
// Reading a PDF dictionary as PDF delimits it: names with their #xx escapes decoded, strings, comments,
// nested dictionaries and arrays passed over whole, so that a key is taken only from the dictionary that
// holds it, never from one nested inside it or from text inside a string or a comment.
//
// TPdfDictionary reads the entries of one dictionary text; TPdfDictionaryEnd finds where a dictionary ends
// in bytes that arrive in pieces.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumi {

inline bool PdfIsWhite(char c) { return static_cast<std::uint8_t>(c) <= 32; }
inline bool PdfIsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// The bytes a name stands for: Raw (without its slash) with each "#xx" replaced by the byte of the two
// hexadecimal digits. None for a "#" not followed by two hexadecimal digits, or one that gives byte 0.
std::optional<std::string> DecodePdfName(std::string_view raw);

// A literal string read a byte at a time after its opening "(": brackets nest, a backslash escapes the
// byte after it.
class TPdfLiteralString {
public:
    // Whether C, the next byte, closes the string.
    bool Closes(char c) {
        if (escape_) escape_ = false;
        else if (c == '\\') escape_ = true;
        else if (c == '(') ++depth_;
        else if (c == ')' && --depth_ == 0) return true;
        return false;
    }

private:
    std::size_t depth_ = 1;
    bool escape_ = false;
};

class TPdfDictionary {
public:
    // Text: a dictionary "<< ... >>" (text after its closing ">>" is not read), or the text between
    // the two (as an object's dictionary text is kept).
    explicit TPdfDictionary(std::string_view text);

    struct TEntry {
        std::string Key;         // the key's name without its slash, escapes decoded
        std::string_view Value;  // the value as written (a reference "N G R" whole), a view into Text
    };
    // The entries read, in order: all of them when Whole, else those before what could not be read.
    const std::vector<TEntry>& Entries() const { return entries_; }
    // Whether the dictionary was read to its end: every key a name that decodes, every value one object,
    // the text closed where it should be (by ">>" when it opens with "<<", else at its end).
    bool Whole() const { return whole_; }
    // The first entry read whose key is Key (without its slash); null when none is.
    const TEntry* Find(std::string_view key) const;

    // The object number of a value that is a reference "N G R"; none for any other value.
    static std::optional<int> Reference(std::string_view value);

    // Objects nested deeper than this are not read: the dictionary is not whole.
    static constexpr int kMaxNesting = 64;

private:
    std::vector<TEntry> entries_;
    bool whole_ = false;
};

// Where the dictionary that opens a run of bytes ends, fed in pieces: nested dictionaries, literal and
// hexadecimal strings and comments are passed over whole. Bytes before the dictionary must be white space.
class TPdfDictionaryEnd {
public:
    // Takes the next Size bytes; gives how many of them the dictionary takes to its final ">>" when it
    // ends among them, npos when it goes on (or when the bytes open no dictionary: see Opened).
    std::size_t Feed(const char* bytes, std::size_t size);
    // Whether the bytes fed so far open with a dictionary (false also while only white space came).
    bool Opened() const { return state_ != TState::Start && state_ != TState::NoDictionary; }
    // Whether the bytes open with something other than a dictionary.
    bool NoDictionary() const { return state_ == TState::NoDictionary; }

private:
    enum class TState : std::uint8_t { Start, Open, Body, Less, Greater, Hex, Literal, Comment, NoDictionary, Ended };
    TState state_ = TState::Start;
    std::size_t depth_ = 0;  // dictionaries open
    TPdfLiteralString literal_;

    void Body(char c);
};

}  // namespace lumi

#pragma once
// The images a page's content streams draw, told from their operators: a page is read as the one image
// its content draws, so which image that is, and that it is the only one, must be known first.
//
// TPdfContentScan reads one content stream as its bytes arrive, in pieces of any size, holding nothing of
// the stream but the name being read: what it keeps is what the stream draws by name, so that a stream
// shared by many pages is read once however their XObjects name its images.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "image/PdfDictionary.h"

namespace lumi {

// What one content stream draws, read on its own. A page's streams are one content: a name that ends one
// stream is the operand of a "Do" that opens the next.
struct TPdfContentSummary {
    int InlineImages = 0;                         // BI ... ID data EI
    std::unordered_map<std::string, int> Drawn;   // "/Name Do": the name (without its slash, decoded), how often
    bool TooManyNames = false;                    // more names drawn than are kept: what is drawn is not known
    bool TooManyNameBytes = false;                // the same for the bytes of the names drawn
    bool UnreadableName = false;                  // a name drawn whose escapes do not decode, or longer than is kept
    bool Empty = true;                            // nothing but white space and comments
    bool OpensWithDo = false;                     // a "Do" before any other token: the operand is the last stream's
    std::string Trailing;                         // the name that ends the stream without its operator, or empty
    bool EndsInside = false;                      // the stream ends inside a string or an inline image's data
    std::size_t Size = 0;                         // bytes read
};

class TPdfContentScan {
public:
    // Names drawn kept at most, and their bytes together; a stream that draws more is not told apart.
    static constexpr std::size_t kMaxDrawnNames = 4096;
    static constexpr std::size_t kMaxNameBytes = 1u << 20;

    // Reads the next bytes of the stream. Strings, hexadecimal strings, comments and the data of inline
    // images are passed over, so that no text or data counts as an operator.
    void Feed(std::string_view bytes);
    // Ends the stream (as the line end that follows each stream of a page) and gives what it draws.
    TPdfContentSummary Finish();

private:
    enum class TState : unsigned char {
        Normal, Comment, Name, Token, Literal, Angle, Hex, SeekImageData, ImageData
    };
    TState state_ = TState::Normal;
    TPdfContentSummary summary_;
    std::string name_;         // the name (escapes not yet decoded) or operator being read
    bool longName_ = false;    // it is longer than is kept: a name that cannot be read, no operator looked for
    bool firstToken_ = false;  // the operator being read is the stream's first token
    std::string operand_;      // the name that stands just before the current token, decoded
    bool haveOperand_ = false;
    bool unreadableOperand_ = false;  // that name cannot be read
    std::size_t nameBytes_ = 0;       // bytes of the names drawn kept
    TPdfLiteralString literal_;
    int match_ = 0;          // progress through "ID" or " EI " of an inline image

    void Step(char c);
    void StartToken(char c);
    void EndToken();
};

}  // namespace lumi

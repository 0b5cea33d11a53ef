#pragma once
// TPdfObjectStream: one Flate-coded object stream of a parse, inflated once at most, from its start on and
// no further than the objects sought need. Its index (the /N pairs of object number and offset before
// /First) is read first; a look-up of an object the index does not list inflates nothing more, and one that
// it lists inflates up to that object's end: the end of its span, or of the dictionary that opens it, for
// the bytes after a member's dictionary belong to no object. Every member the inflation passes is handed
// over as it becomes whole, so that no byte is ever inflated twice; the stream holds only the bytes of the
// member it is in, and gives back its inflate state as soon as no member is left.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "image/PdfDictionary.h"

namespace lumi {

class TPdfInflater;

class TPdfObjectStream {
public:
    // Number, Bytes: a member whose bytes are whole.
    using TSink = std::function<void(int, std::string_view)>;

    // Data, Length: the stream's bytes in the file, which must outlive this object. First and Count: its
    // /First and /N. Columns > 0: rows of Columns bytes after a PNG filter byte each. Limit: the most the
    // stream may inflate to.
    TPdfObjectStream(const std::uint8_t* data, std::size_t length, std::size_t first, int count, int columns,
                     std::size_t limit);
    ~TPdfObjectStream();
    TPdfObjectStream(const TPdfObjectStream&) = delete;
    TPdfObjectStream& operator=(const TPdfObjectStream&) = delete;

    // Inflates the index and keeps the members Wanted accepts, each number at its first listing; each member
    // runs from its offset to the next greater offset listed, the last to the end of the stream. False when
    // the index does not hold its /N pairs. EPdfError for a damaged stream.
    bool ReadIndex(const std::function<bool(int)>& wanted);
    // Whether member Number is kept and not yet handed over.
    bool Lists(int number) const { return pending_.count(number) != 0; }
    // Whether inflating the stream has failed: every later look-up raises the same error.
    bool Failed() const { return !error_.empty(); }
    // Inflates up to the end of member Number and hands Sink each member made whole on the way, Number among
    // them, each once; nothing for a member not listed. EPdfError for a damaged stream, and the same error
    // again on every later call.
    void ReadMember(int number, const TSink& sink);
    // Inflates as far as the members left need and hands each to Sink: after it the stream is Done.
    void ReadRest(const TSink& sink);
    // Bytes inflated so far.
    std::uint64_t Inflated() const { return inflated_; }
    // Whether no member is left to hand over (or the stream failed): nothing more will be inflated.
    bool Done() const { return pending_.empty() || Failed(); }

private:
    struct TMember {
        int Number;
        std::size_t Start;
        std::size_t End;  // the next member's start; npos: to the end of the stream
    };
    std::unique_ptr<TPdfInflater> inflater_;
    const std::uint8_t* in_;
    std::size_t inLeft_;
    std::size_t first_;
    int count_;
    std::size_t columns_;
    std::size_t limit_;
    bool ended_ = false;
    std::string error_;
    std::uint64_t inflated_ = 0;
    std::size_t decoded_ = 0;  // bytes decoded (after the predictor)
    // Until the index is read: the bytes decoded so far.
    bool indexing_ = true;
    std::string index_;
    // The members in the order of their starts; those before next_ are behind the decoded bytes.
    std::vector<TMember> members_;
    std::size_t next_ = 0;
    std::unordered_map<int, std::size_t> pending_;  // members not yet handed over, by number
    std::string current_;                          // the bytes of members_[next_] decoded so far
    TPdfDictionaryEnd dictionaryEnd_;              // where the dictionary that opens it ends
    bool whole_ = false;                           // it is handed over: the rest of its span is passed
    std::vector<std::pair<int, std::string>> ready_;  // members made whole, to hand over
    // A row of predicted bytes still coming in, and the row above it as reconstructed.
    std::vector<std::uint8_t> row_, previous_;

    // Inflates until Reached() or the stream ends; EPdfError (kept) for a damaged stream.
    void InflateUntil(const std::function<bool()>& reached, std::size_t piece);
    void InflatePiece(std::size_t size);
    // Takes decoded bytes in, reversing the predictor when there is one.
    void Take(const std::uint8_t* bytes, std::size_t size);
    void FlushRow();
    // Gives decoded bytes to the index or to the members they belong to.
    void Deliver(const char* bytes, std::size_t size);
    // Ends members_[next_]: hands it over unless it was, and moves to the next member.
    void EndMember();
    void HandOver();
    void Finish(const TSink& sink);
};

}  // namespace lumi

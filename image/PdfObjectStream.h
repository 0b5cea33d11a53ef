#pragma once
// TPdfObjectStream: one Flate-coded object stream of a parse, inflated no further than the objects sought.
// Its index (the /N pairs of object number and offset before /First) is read first; a look-up of an
// object the index does not list inflates nothing more, and one that it lists inflates up to that object's
// end. The inflation goes on from where it stopped, so the stream is inflated once at most however many of
// its objects are sought; the decoded bytes are held only from the first member not yet handed over.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumi {

class TPdfInflater;

class TPdfObjectStream {
public:
    // Data, Length: the stream's bytes in the file, which must outlive this object. First and Count: its
    // /First and /N. Columns > 0: rows of Columns bytes after a PNG filter byte each. Limit: the most the
    // stream may inflate to.
    TPdfObjectStream(const std::uint8_t* data, std::size_t length, std::size_t first, int count, int columns,
                     std::size_t limit);
    ~TPdfObjectStream();
    TPdfObjectStream(const TPdfObjectStream&) = delete;
    TPdfObjectStream& operator=(const TPdfObjectStream&) = delete;

    // Inflates the index and keeps the members Wanted accepts, each number at its first listing. False when
    // the index does not hold its /N pairs. EPdfError for a damaged stream.
    bool ReadIndex(const std::function<bool(int)>& wanted);
    // Whether member Number is kept and not yet handed over.
    bool Lists(int number) const { return members_.count(number) != 0; }
    // Whether inflating the stream has failed: every later look-up raises the same error.
    bool Failed() const { return !error_.empty(); }
    // Inflates up to the end of member Number and hands Sink each member whose bytes are then whole, Number
    // among them, each once; nothing for a member not listed. EPdfError for a damaged stream, and the same
    // error again on every later call.
    void ReadMember(int number, const std::function<void(int, std::string_view)>& sink);
    // Bytes inflated so far.
    std::uint64_t Inflated() const { return inflated_; }
    // Whether no member is left to hand over (or the stream failed): nothing more will be inflated.
    bool Done() const { return members_.empty() || Failed(); }
    // Gives back the inflate state and, when Done, the decoded bytes held. A later ReadMember inflates
    // again from the start, passing over what was decoded before.
    void Suspend();

private:
    struct TSpan {
        std::size_t Start;
        std::size_t End;  // npos: to the end of the stream
    };
    std::unique_ptr<TPdfInflater> inflater_;
    const std::uint8_t* data_;
    std::size_t length_;
    const std::uint8_t* in_;
    std::size_t inLeft_;
    std::size_t first_;
    int count_;
    std::size_t columns_;
    std::size_t limit_;
    bool ended_ = false;
    std::string error_;
    std::uint64_t inflated_ = 0;
    std::size_t passInflated_ = 0;  // inflated since the stream was (re)started
    std::size_t skip_ = 0;          // decoded bytes to pass over, decoded before a suspension
    // Decoded bytes from position base_ on.
    std::vector<std::uint8_t> window_;
    std::size_t base_ = 0;
    // A row of predicted bytes still coming in, and the row above it as reconstructed.
    std::vector<std::uint8_t> row_, previous_;
    // Members not yet handed over: their spans, their ends in order, and their starts.
    std::unordered_map<int, TSpan> members_;
    std::multimap<std::size_t, int> byEnd_;
    std::multiset<std::size_t> starts_;

    std::size_t Decoded() const { return base_ + window_.size(); }
    // Inflates until End bytes are decoded or the stream ends.
    void Reach(std::size_t end);
    void InflatePiece(std::size_t size);
    // Takes decoded bytes into the window, reversing the predictor when there is one.
    void Take(const std::uint8_t* bytes, std::size_t size);
    void Append(const std::uint8_t* bytes, std::size_t size);
    void FlushRow();
};

}  // namespace lumi

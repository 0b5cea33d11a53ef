/*
 * Inflates one Flate-coded object stream step by step and cuts the decoded bytes into member
 * objects. InflateUntil calls InflatePiece in growing pieces. Each piece passes through Take,
 * which undoes a PNG row predictor when columns are set, and then Deliver. Deliver first collects
 * the index and, after ReadIndex, cuts the bytes into member spans. A member is queued by HandOver
 * when its opening dictionary ends or its span ends, and Finish passes the queue to the caller's
 * sink. An inflation error is kept in error_, so every later look-up throws it again.
 */
#include "image/PdfObjectStream.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "image/PdfInflate.h"
#include "image/PdfParser.h"

namespace lumi {

namespace {

// The smallest and the largest piece inflated at a time: a look-up starts small and doubles its pieces.
constexpr std::size_t kMinPiece = 4096;
constexpr std::size_t kMaxPiece = 1u << 16;
// The End of the last member by offset: its span runs to wherever the inflated data ends.
constexpr std::size_t kToTheEnd = std::numeric_limits<std::size_t>::max();

}  // namespace

TPdfObjectStream::TPdfObjectStream(const std::uint8_t* data, std::size_t length, std::size_t first, int count,
                                   int columns, std::size_t limit)
    : inflater_(std::make_unique<TPdfInflater>()),
      in_(data),
      inLeft_(length),
      first_(first),
      count_(count),
      columns_(columns > 0 ? static_cast<std::size_t>(columns) : 0),
      limit_(limit) {}

TPdfObjectStream::~TPdfObjectStream() = default;

bool TPdfObjectStream::ReadIndex(const std::function<bool(int)>& wanted) {
    // Inflation goes at least to /First so the whole index is in index_. If the stream ends
    // sooner, decoded_ is smaller than first_, and indexEnd is cut to the bytes that exist.
    InflateUntil([&] { return decoded_ >= first_; }, kMinPiece);
    const std::size_t indexEnd = std::min(first_, decoded_);
    TPdfScanner list(reinterpret_cast<const std::uint8_t*>(index_.data()), indexEnd);
    struct TListed {
        int Number;
        std::size_t Start;
        bool FirstListing;
    };
    std::vector<TListed> listed;
    // The reservation is capped at 65536 entries, so a huge /N does not allocate everything up
    // front; push_back still grows the vector past the cap.
    listed.reserve(static_cast<std::size_t>(std::min(count_, 1 << 16)));
    std::unordered_set<int> seen;
    for (int i = 0; i < count_; ++i) {
        int number = 0, offset = 0;
        if (!list.ReadInt(number) || !list.ReadInt(offset)) return false;
        // seen.insert(...).second is true only at a number's first listing. Later listings of the
        // same number still bound the spans of their neighbours but never become members.
        listed.push_back({number, first_ + static_cast<std::size_t>(offset), seen.insert(number).second});
    }
    // Each member runs to the next greater offset; of members listed at one offset the last listed holds it.
    std::stable_sort(listed.begin(), listed.end(), [](const TListed& a, const TListed& b) { return a.Start < b.Start; });
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const TListed& m = listed[i];
        // The sort is stable, so among entries with equal starts the last one listed is kept. For
        // offsets 0, 0, 10 the second entry at 0 owns bytes 0 to 10 and the first gets nothing.
        if (i + 1 < listed.size() && listed[i + 1].Start == m.Start) continue;
        if (!m.FirstListing || !wanted(m.Number)) continue;
        const std::size_t end = i + 1 < listed.size() ? listed[i + 1].Start : kToTheEnd;
        pending_.emplace(m.Number, members_.size());
        members_.push_back(TMember{m.Number, m.Start, end});
    }
    // Bytes inflated past the index are replayed through Deliver, with decoded_ reset to the index
    // end, so members that begin in the first pieces keep their bytes. index_ is then released.
    indexing_ = false;
    std::string after = index_.size() > indexEnd ? index_.substr(indexEnd) : std::string();
    index_ = std::string();
    decoded_ = indexEnd;
    Deliver(after.data(), after.size());
    return true;
}

// When Number is not pending, nothing more is inflated. Finish then hands over only members
// already made whole, such as those completed while the index was read.
void TPdfObjectStream::ReadMember(int number, const TSink& sink) {
    if (!error_.empty()) throw EPdfError(error_);
    // Members made whole with the index are handed over too.
    if (Lists(number)) InflateUntil([&] { return !Lists(number); }, kMinPiece);
    Finish(sink);
}

void TPdfObjectStream::ReadRest(const TSink& sink) {
    if (!error_.empty()) throw EPdfError(error_);
    InflateUntil([&] { return pending_.empty(); }, kMaxPiece);
    Finish(sink);
}

void TPdfObjectStream::Finish(const TSink& sink) {
    std::vector<std::pair<int, std::string>> ready;
    ready.swap(ready_);
    for (const auto& [number, bytes] : ready) sink(number, bytes);
    if (Done()) {
        // Nothing more will be inflated: the inflate state and the member list are given back.
        inflater_.reset();
        members_ = std::vector<TMember>();
        current_ = std::string();
        row_ = std::vector<std::uint8_t>();
        previous_ = std::vector<std::uint8_t>();
    }
}

void TPdfObjectStream::InflateUntil(const std::function<bool()>& reached, std::size_t piece) {
    try {
        while (!ended_ && !reached()) {
            InflatePiece(piece);
            // Piece sizes double on each round, from the size given up to kMaxPiece: 4096, 8192,
            // 16384, 32768, then 65536 from then on.
            piece = std::min(piece * 2, kMaxPiece);
        }
    } catch (const EPdfError& e) {
        error_ = e.what();
        throw;
    }
    if (ended_ && !indexing_) {
        // The members the stream ends in are whole; those past its end have no bytes.
        if (next_ < members_.size() && decoded_ > members_[next_].Start) EndMember();
        // After the end of the stream, members that were never reached get no bytes. They leave
        // pending_ and are never passed to a sink, so Lists is false for them.
        pending_.clear();
        next_ = members_.size();
    }
}

void TPdfObjectStream::InflatePiece(std::size_t size) {
    z_stream& z = inflater_->Stream();
    std::vector<std::uint8_t> piece(size);
    // avail_in is a uInt, so at most 1 << 30 input bytes go to zlib per call; the rest is offered
    // on later calls.
    const uInt inChunk = static_cast<uInt>(std::min<std::size_t>(inLeft_, 1u << 30));
    z.next_in = const_cast<Bytef*>(in_);
    z.avail_in = inChunk;
    z.next_out = piece.data();
    z.avail_out = static_cast<uInt>(piece.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t used = inChunk - z.avail_in;
    in_ += used;
    inLeft_ -= used;
    const std::size_t got = piece.size() - z.avail_out;
    // The room left under limit_ is computed without overflow: limit_ - min(limit_, inflated_) is
    // 0 once the limit has been reached, so any further output throws.
    if (got > limit_ - std::min<std::uint64_t>(limit_, inflated_))
        throw EPdfError("Flate stream inflates past its size limit");
    inflated_ += got;
    Take(piece.data(), got);
    // row_ holds a filter byte and then data, so size > 1 means at least one data byte is waiting
    // to be reconstructed.
    if (rc == Z_STREAM_END) {
        ended_ = true;
        // A last row shorter than the others is reconstructed as far as its bytes go.
        if (row_.size() > 1) FlushRow();
        row_.clear();
        return;
    }
    // A buffer error with no input left and room still in the output means zlib needs bytes the
    // file does not hold.
    if (rc == Z_BUF_ERROR && inLeft_ == 0 && z.avail_out != 0) throw EPdfError("Flate stream is truncated");
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw EPdfError("Flate stream is damaged");
}

void TPdfObjectStream::Take(const std::uint8_t* bytes, std::size_t size) {
    if (columns_ == 0) {
        Deliver(reinterpret_cast<const char*>(bytes), size);
        return;
    }
    while (size > 0) {
        // A predicted row is columns_ + 1 bytes, the PNG filter byte first. With 5 columns, rows
        // of 6 bytes are gathered, across piece boundaries if need be.
        const std::size_t take = std::min(size, columns_ + 1 - row_.size());
        row_.insert(row_.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (row_.size() == columns_ + 1) FlushRow();
    }
}

void TPdfObjectStream::FlushRow() {
    const std::size_t count = row_.size() - 1;
    // previous_ starts empty and is padded with zeros, which stand for the row above the first
    // row.
    if (previous_.size() < count) previous_.resize(count, 0);
    // One byte per pixel: for the left and upper-left terms, the left neighbour is simply the byte
    // before.
    TPDFParser::UnpredictRow(row_[0], row_.data() + 1, previous_.data(), count, 1);
    Deliver(reinterpret_cast<const char*>(row_.data() + 1), count);
    std::copy(row_.begin() + 1, row_.end(), previous_.begin());
    row_.clear();
}

void TPdfObjectStream::Deliver(const char* bytes, std::size_t size) {
    if (indexing_) {
        index_.append(bytes, size);
        decoded_ += size;
        return;
    }
    while (size > 0 && next_ < members_.size()) {
        const TMember& member = members_[next_];
        std::size_t take = 0;
        // Bytes before a member's start, such as a gap or bytes before the first member, are
        // counted in decoded_ but kept nowhere.
        if (decoded_ < member.Start) {
            take = std::min(size, member.Start - decoded_);
        } else {
            take = member.End == kToTheEnd ? size : std::min(size, member.End - decoded_);
            // Once whole_ is set, the rest of the span is only counted, because the bytes after
            // the opening dictionary belong to no object.
            if (!whole_) {
                // Feed keeps its state across calls. It returns the offset in this chunk just past
                // the dictionary's end, or npos while the dictionary is still open, so a
                // dictionary split over pieces is found whole.
                const std::size_t end = dictionaryEnd_.Feed(bytes, take);
                current_.append(bytes, end == std::string_view::npos ? take : end);
                if (end != std::string_view::npos) HandOver();
            }
        }
        bytes += take;
        size -= take;
        decoded_ += take;
        if (decoded_ == member.End) EndMember();
    }
    // Bytes after the last member, or left once every member is passed, only advance decoded_.
    decoded_ += size;
}

void TPdfObjectStream::HandOver() {
    const int number = members_[next_].Number;
    ready_.emplace_back(number, std::move(current_));
    current_ = std::string();
    pending_.erase(number);
    whole_ = true;
}

void TPdfObjectStream::EndMember() {
    if (!whole_) HandOver();
    whole_ = false;
    // The next member starts with a fresh dictionary scanner and an empty current_.
    dictionaryEnd_ = TPdfDictionaryEnd();
    ++next_;
}

}  // namespace lumi

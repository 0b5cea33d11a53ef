#include "image/PdfObjectStream.h"

#include <algorithm>
#include <limits>

#include "image/PdfInflate.h"
#include "image/PdfParser.h"

namespace lumi {

namespace {

// The smallest and the largest piece inflated at a time.
constexpr std::size_t kMinPiece = 4096;
constexpr std::size_t kMaxPiece = 1u << 16;

}  // namespace

TPdfObjectStream::TPdfObjectStream(const std::uint8_t* data, std::size_t length, std::size_t first, int count,
                                   int columns, std::size_t limit)
    : inflater_(std::make_unique<TPdfInflater>()),
      data_(data),
      length_(length),
      in_(data),
      inLeft_(length),
      first_(first),
      count_(count),
      columns_(columns > 0 ? static_cast<std::size_t>(columns) : 0),
      limit_(limit) {}

TPdfObjectStream::~TPdfObjectStream() = default;

void TPdfObjectStream::Suspend() {
    inflater_.reset();
    row_ = std::vector<std::uint8_t>();
    previous_ = std::vector<std::uint8_t>();
    if (Done()) {
        base_ = Decoded();
        window_ = std::vector<std::uint8_t>();
    }
}

bool TPdfObjectStream::ReadIndex(const std::function<bool(int)>& wanted) {
    try {
        Reach(first_);
    } catch (const EPdfError& e) {
        error_ = e.what();
        throw;
    }
    const std::size_t indexEnd = std::min(first_, Decoded());
    TPdfScanner list(window_.data(), indexEnd);
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(static_cast<std::size_t>(std::min(count_, 1 << 16)));
    for (int i = 0; i < count_; ++i) {
        int number = 0, offset = 0;
        if (!list.ReadInt(number) || !list.ReadInt(offset)) return false;
        pairs.emplace_back(number, offset);
    }
    // Each member runs from its offset to the next member's offset, the last one to the end of the stream.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [number, offset] = pairs[i];
        const std::size_t start = first_ + static_cast<std::size_t>(offset);
        const std::size_t end = i + 1 < pairs.size() ? first_ + static_cast<std::size_t>(pairs[i + 1].second)
                                                     : std::numeric_limits<std::size_t>::max();
        if (start >= end || members_.count(number) != 0 || !wanted(number)) continue;
        members_.emplace(number, TSpan{start, end});
        byEnd_.emplace(end, number);
        starts_.insert(start);
    }
    window_.erase(window_.begin(),
                  window_.begin() + static_cast<std::ptrdiff_t>(std::min(indexEnd, window_.size())));
    base_ += indexEnd;
    return true;
}

void TPdfObjectStream::ReadMember(int number, const std::function<void(int, std::string_view)>& sink) {
    if (!error_.empty()) throw EPdfError(error_);
    const auto member = members_.find(number);
    if (member == members_.end()) return;
    try {
        Reach(member->second.End);
    } catch (const EPdfError& e) {
        error_ = e.what();
        throw;
    }
    // Every member whose bytes are whole now is handed over, in the order of their ends.
    const std::size_t decoded = Decoded();
    while (!byEnd_.empty() && (byEnd_.begin()->first <= decoded || ended_)) {
        const int n = byEnd_.begin()->second;
        byEnd_.erase(byEnd_.begin());
        const TSpan span = members_.at(n);
        members_.erase(n);
        starts_.erase(starts_.find(span.Start));
        const std::size_t end = std::min(span.End, decoded);
        if (span.Start >= base_ && span.Start < end)
            sink(n, std::string_view(reinterpret_cast<const char*>(window_.data() + (span.Start - base_)),
                                     end - span.Start));
    }
    // What no member still to come begins in is given back.
    const std::size_t keep = std::min(starts_.empty() ? decoded : *starts_.begin(), decoded);
    if (keep > base_) {
        window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(keep - base_));
        base_ = keep;
    }
}

void TPdfObjectStream::Reach(std::size_t end) {
    if (!ended_ && Decoded() < end && inflater_ == nullptr) {
        // Started again after a suspension: what was decoded before is passed over.
        inflater_ = std::make_unique<TPdfInflater>();
        in_ = data_;
        inLeft_ = length_;
        passInflated_ = 0;
        skip_ = Decoded();
    }
    while (!ended_ && Decoded() < end) {
        const std::size_t wanted = end == std::numeric_limits<std::size_t>::max() ? kMaxPiece : end - Decoded();
        InflatePiece(std::clamp(wanted, kMinPiece, kMaxPiece));
    }
}

void TPdfObjectStream::InflatePiece(std::size_t size) {
    z_stream& z = inflater_->Stream();
    std::vector<std::uint8_t> piece(size);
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
    if (got > limit_ - passInflated_) throw EPdfError("Flate stream inflates past its size limit");
    passInflated_ += got;
    inflated_ += got;
    Take(piece.data(), got);
    if (rc == Z_STREAM_END) {
        ended_ = true;
        // A last row shorter than the others is reconstructed as far as its bytes go.
        if (row_.size() > 1) FlushRow();
        row_.clear();
        return;
    }
    if (rc == Z_BUF_ERROR && inLeft_ == 0 && z.avail_out != 0) throw EPdfError("Flate stream is truncated");
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw EPdfError("Flate stream is damaged");
}

void TPdfObjectStream::Take(const std::uint8_t* bytes, std::size_t size) {
    if (columns_ == 0) {
        Append(bytes, size);
        return;
    }
    while (size > 0) {
        const std::size_t take = std::min(size, columns_ + 1 - row_.size());
        row_.insert(row_.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (row_.size() == columns_ + 1) FlushRow();
    }
}

void TPdfObjectStream::FlushRow() {
    const std::size_t count = row_.size() - 1;
    if (previous_.size() < count) previous_.resize(count, 0);
    TPDFParser::UnpredictRow(row_[0], row_.data() + 1, previous_.data(), count, 1);
    Append(row_.data() + 1, count);
    std::copy(row_.begin() + 1, row_.end(), previous_.begin());
    row_.clear();
}

void TPdfObjectStream::Append(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t skip = std::min(size, skip_);
    skip_ -= skip;
    window_.insert(window_.end(), bytes + skip, bytes + size);
}

}  // namespace lumi

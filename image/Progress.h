#pragma once
// Progress of the image units: a percentage reported only when it changes.

#include <cstdint>
#include <functional>

namespace lumi {

// Called with the object that does the work and the percentage 0..100.
using TVadodovaProgressEvent = std::function<void(const void* Sender, std::uint8_t PercentProgress)>;

// (Pos - Min) * 100 div (Max - Min), limited to 0..100; 0 for an empty range.
std::uint8_t ProgressPercent(long long pos, long long min, long long max);

// Reports Pos in Min..Max through Event when the percentage differs from LastPercent, and returns the
// new LastPercent. Without a handler nothing is called and the result is 0.
std::uint8_t ReportProgress(const TVadodovaProgressEvent& event, const void* sender, long long pos, long long min,
                            long long max, std::uint8_t lastPercent);

// The usual pattern of a reader, writer or transform: 0 at the start, row positions in between,
// 100 at the end (start and end are always reported).
class TProgressReporter {
public:
    TProgressReporter(const TVadodovaProgressEvent& event, const void* sender) : event_(event), sender_(sender) {}
    void Start() { last_ = ReportProgress(event_, sender_, 0, 0, 100, 255); }
    void Position(long long pos, long long min, long long max) {
        last_ = ReportProgress(event_, sender_, pos, min, max, last_);
    }
    void Finish() { last_ = ReportProgress(event_, sender_, 100, 0, 100, 255); }

private:
    const TVadodovaProgressEvent& event_;
    const void* sender_;
    std::uint8_t last_ = 255;
};

}  // namespace lumi

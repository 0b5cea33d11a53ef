#pragma once
// A single-shot-or-repeating timer of the user-interface thread, as the platform offers it.
// The headless implementation never fires on its own; tests drive it with Fire().

#include <functional>
#include <memory>

namespace lumi {

class ITimer {
public:
    virtual ~ITimer() = default;
    virtual void SetInterval(int milliseconds) = 0;
    virtual int Interval() const = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Enabled() const = 0;
    // The handler runs on the user-interface thread each time the interval has passed.
    virtual void SetOnTimer(std::function<void()> handler) = 0;
};

// Timer that only counts what is asked of it; Fire() runs the handler as an elapsed interval would.
class THeadlessTimer : public ITimer {
public:
    void SetInterval(int milliseconds) override { interval_ = milliseconds; }
    int Interval() const override { return interval_; }
    void Start() override { enabled_ = true; }
    void Stop() override { enabled_ = false; }
    bool Enabled() const override { return enabled_; }
    void SetOnTimer(std::function<void()> handler) override { handler_ = std::move(handler); }
    void Fire() {
        if (enabled_ && handler_) handler_();
    }

private:
    int interval_ = 1000;
    bool enabled_ = false;
    std::function<void()> handler_;
};

}  // namespace lumi

#pragma once
// The progress sink of the page tools' engines: the dialogs show it in their progress bars and let the
// message queue run; tests count what they are told.

#include <string>

namespace lumi {

class IToolProgress {
public:
    virtual ~IToolProgress() = default;
    // Position 0 of Maximum steps.
    virtual void Reset(int maximum) = 0;
    // The maximum grows by By (a file found to hold more pages than counted).
    virtual void Grow(int by) = 0;
    // One step done; the dialog lets the message queue run here.
    virtual void Advance() = 0;
    // The output being written (shown by the merge tool while it splits and converts).
    virtual void ShowName(const std::string& /*name*/) {}
    // Whether the operator asked the run to stop; checked after every page.
    virtual bool Stopped() const { return false; }
};

// A sink that does nothing (headless callers that need no progress).
class TNoProgress : public IToolProgress {
public:
    void Reset(int) override {}
    void Grow(int) override {}
    void Advance() override {}
};

}  // namespace lumi

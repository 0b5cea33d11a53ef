#pragma once
// The platform services that the core uses. Headless defaults stand in until the user-interface
// side installs its own at start-up (before the first window; afterwards they are only read).

#include <memory>

#include "platform/BusyCursor.h"
#include "platform/TextRasterizer.h"
#include "platform/Timer.h"

namespace lumi {

class IPlatform {
public:
    virtual ~IPlatform() = default;
    // The screen's logical resolution in dots per inch; 96 where there is no screen.
    virtual int ScreenLogicalDpiX() const = 0;
    virtual int ScreenLogicalDpiY() const = 0;
    virtual std::unique_ptr<ITimer> CreateTimer() const = 0;
    virtual const ITextRasterizer& TextRasterizer() const = 0;
    // Lets pending user-interface events run (a repaint, a stop button).
    virtual void ProcessMessages() const = 0;
};

class THeadlessPlatform : public IPlatform {
public:
    int ScreenLogicalDpiX() const override { return 96; }
    int ScreenLogicalDpiY() const override { return 96; }
    std::unique_ptr<ITimer> CreateTimer() const override { return std::make_unique<THeadlessTimer>(); }
    const ITextRasterizer& TextRasterizer() const override { return text_; }
    void ProcessMessages() const override {}

private:
    TNullTextRasterizer text_;
};

// The platform in use: the headless one until SetPlatform installs another.
const IPlatform& Platform();
// Installs the platform for the rest of the program (nullptr goes back to the headless one).
// The caller keeps the object alive while it is installed.
void SetPlatform(const IPlatform* platform);

}  // namespace lumi

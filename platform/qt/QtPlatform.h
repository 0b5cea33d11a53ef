#pragma once
// The platform services on Qt: the primary screen's resolution, timers of the user-interface thread,
// text through QPainter and the installed fonts, the message pump and the busy cursor.

#include <functional>
#include <memory>

#include <QTimer>

#include "platform/Platform.h"

class QFont;
class QPainter;

namespace lumi {

// An ITimer over a QTimer of the calling thread.
class TQtTimer : public ITimer {
public:
    TQtTimer();
    void SetInterval(int milliseconds) override;
    int Interval() const override;
    void Start() override;
    void Stop() override;
    bool Enabled() const override;
    void SetOnTimer(std::function<void()> handler) override;

private:
    QTimer timer_;
    std::function<void()> handler_;
};

// A Width x Height coverage mask of what Draw paints with a painter set up for antialiased text in
// Font, white on black; no pixels for a width of 0.
TTextMask PaintTextMask(int width, int height, const QFont& font, const std::function<void(QPainter&)>& draw);

// Text rendered with QPainter into an 8-bit coverage mask as high as the font's cell and as wide as
// the text's advance.
class TQtTextRasterizer : public ITextRasterizer {
public:
    TTextMask Render(const TFontSpec& font, const std::string& text) const override;
};

class TQtPlatform : public IPlatform {
public:
    // The logical dpi of the primary screen, or 96 without an application or a screen.
    int ScreenLogicalDpiX() const override;
    int ScreenLogicalDpiY() const override;
    std::unique_ptr<ITimer> CreateTimer() const override;
    const ITextRasterizer& TextRasterizer() const override { return text_; }
    // Runs the pending events of the application, if there is one.
    void ProcessMessages() const override;

    // The busy-cursor hook: the wait cursor over the whole application while the count is above zero.
    static void ShowBusyCursor(bool busy);

private:
    TQtTextRasterizer text_;
};

// Installs a TQtPlatform and the busy-cursor hook for its lifetime (one, made in main after the
// application object); the headless platform comes back when it goes.
class TQtPlatformInstall {
public:
    TQtPlatformInstall();
    ~TQtPlatformInstall();
    TQtPlatformInstall(const TQtPlatformInstall&) = delete;
    TQtPlatformInstall& operator=(const TQtPlatformInstall&) = delete;
    const TQtPlatform& Platform() const { return platform_; }

private:
    TQtPlatform platform_;
};

}  // namespace lumi

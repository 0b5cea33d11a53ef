#pragma once
// Nesting busy cursor: the cursor shows "busy" while the count is above zero.
// The core only counts; the user-interface side installs a hook that is told when the
// cursor must change (count going from 0 to 1, and back to 0).

#include <functional>

namespace lumi {

class TBusyCursor {
public:
    using THook = std::function<void(bool busy)>;

    static void Begin();
    static void End();
    static int Count();
    // Installs the hook that shows or hides the cursor; an empty hook removes it.
    static void SetHook(THook hook);
};

// Scope guard: busy for the life of the object.
class TBusyCursorScope {
public:
    TBusyCursorScope() { TBusyCursor::Begin(); }
    ~TBusyCursorScope() { TBusyCursor::End(); }
    TBusyCursorScope(const TBusyCursorScope&) = delete;
    TBusyCursorScope& operator=(const TBusyCursorScope&) = delete;
};

}  // namespace lumi

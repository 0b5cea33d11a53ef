#include "platform/BusyCursor.h"

#include <utility>

namespace lumi {

namespace {
// The busy count belongs to the user-interface thread, like the cursor it drives.
int busyCount = 0;
TBusyCursor::THook& Hook() {
    static TBusyCursor::THook hook;
    return hook;
}
}  // namespace

void TBusyCursor::Begin() {
    if (busyCount++ == 0 && Hook()) Hook()(true);
}

void TBusyCursor::End() {
    if (busyCount == 0) return;
    if (--busyCount == 0 && Hook()) Hook()(false);
}

int TBusyCursor::Count() { return busyCount; }

void TBusyCursor::SetHook(THook hook) { Hook() = std::move(hook); }

}  // namespace lumi

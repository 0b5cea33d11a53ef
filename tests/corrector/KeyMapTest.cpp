// The key table and the consume rule.

#include "corrector/KeyMap.h"

#include <gtest/gtest.h>

namespace lumi {
namespace {

using enum TCommandId;

TEST(KeyMap, ResolveKey) {
    struct TCase {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<TCommandId> command;
        bool consumed;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const TCase cases[] = {
        {Qt::Key_K, none, cmdRemoveAll, true},
        {Qt::Key_K, Qt::ShiftModifier, cmdRemoveChecked, true},
        {Qt::Key_K, Qt::ControlModifier, cmdRemoveMenu, true},
        {Qt::Key_Q, Qt::ControlModifier, cmdZoomCycle, true},  // unlisted combination: the plain key
        {Qt::Key_O, Qt::ShiftModifier, cmdAddFiles, true},
        {Qt::Key_O, Qt::ControlModifier, cmdAddFolder, true},
        {Qt::Key_Down, none, cmdNextFile, true},
        {Qt::Key_Home, none, cmdFirstFile, true},
        {Qt::Key_Space, none, cmdSave, true},
        {Qt::Key_Escape, Qt::ShiftModifier, cmdUncheckAll, true},
        {Qt::Key_Escape, none, cmdUndo, true},
        {Qt::Key_F4, none, std::nullopt, false},
        {Qt::Key_F4, Qt::ControlModifier, cmdCloseEditor, false},
        {Qt::Key_M, none, std::nullopt, true},  // a letter without a command is still consumed
        {Qt::Key_I, none, cmdStartBatch, true},
        {Qt::Key_P, Qt::ControlModifier, cmdPrint, true},
        {Qt::Key_R, Qt::ControlModifier, cmdWatchFolder, true},
        {Qt::Key_Return, none, cmdCropToMargins, false},
        {Qt::Key_Enter, none, cmdCropToMargins, false},
        {Qt::Key_3, none, cmdRotate180, false},
        {Qt::Key_X, Qt::ShiftModifier, cmdDespeckle, true},  // Shift reaches the command as the inside switch
        {Qt::Key_X, Qt::ControlModifier, cmdEraseInside, true},
        {Qt::Key_Delete, none, cmdEraseInside, false},
        {Qt::Key_Slash, none, cmdToGray, false},
        {Qt::Key_Shift, Qt::ShiftModifier, cmdAddRegion, true},
        {Qt::Key_Alt, Qt::AltModifier, cmdMouseModeCycle, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key << " mods " << c.mods.toInt());
        const TKeyResult r = ResolveKey(c.key, c.mods);
        EXPECT_EQ(r.Command, c.command);
        EXPECT_EQ(r.Consumed, c.consumed);
    }
}

TEST(KeyMap, EachKeyOnce) {
    const auto& table = KeyTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].Key == table[j].Key && table[i].Mods == table[j].Mods) << i << " and " << j;
}

}  // namespace
}  // namespace lumi

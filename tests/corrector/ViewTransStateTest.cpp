// The main window's choices without a window: the settings go in and come out whole, the view options
// are one value over their six stored numbers, and the menu choices keep the stored numbers' meaning.

#include "corrector/ViewTransState.h"

#include <gtest/gtest.h>

#include <array>

namespace lumi {
namespace {

// Unusual gives every one of the six view options a value that differs from the defaults checked
// later. A field dropped or reset on its way through the state would therefore show as a mismatch.
TEnvSettings Unusual() {
    TEnvSettings s;
    s.SpotWidth = 5;
    s.MarginLeft = 11;
    s.MarginTop = 12;
    s.MarginRight = 13;
    s.MarginBottom = 14;
    s.TiffCompression = 70;
    s.FitMode = 35;  // outside the four: kept as stored
    s.Invert = 1;
    s.AntiAliased = 0;
    s.CrossLine = 0;
    s.ShowGrid = 1;
    s.ShowOutline = 1;
    s.ShowFixed = 1;
    s.GridColor = 0x123456;
    s.PasteMode = 20;
    s.DblClickNoSave = 1;
    s.RotateAngle = 2.5f;
    return s;
}

// SetSettings raises margins below one to 1: here 0 and -3 both become 1, while top 12 and right
// 13 stay. MarginRect lists the margins as left, top, right, bottom, which gives Rect(1, 12, 13,
// 1).
TEST(ViewTransState, SettingsComeOutAsTheyWentInWithMarginsAtLeastOne) {
    TViewTransState state;
    state.SetSettings(Unusual());
    EXPECT_EQ(state.Settings(), Unusual());

    TEnvSettings zero = Unusual();
    zero.MarginLeft = 0;
    zero.MarginBottom = -3;
    state.SetSettings(zero);
    EXPECT_EQ(state.Settings().MarginLeft, 1);
    EXPECT_EQ(state.Settings().MarginBottom, 1);
    EXPECT_EQ(state.MarginRect(), Rect(1, 12, 13, 1));
}

TEST(ViewTransState, ViewOptionsAreTheSixStoredNumbers) {
    TViewTransState state;
    state.SetSettings(Unusual());
    TViewOptions expected;
    expected.Invert = true;
    expected.AntiAliased = false;
    expected.CrossLine = false;
    expected.ShowGrid = true;
    expected.ShowOutline = true;
    expected.ShowFixed = true;
    EXPECT_EQ(state.ViewOptions(), expected);

    const TViewOption all[] = {TViewOption::Invert,   TViewOption::AntiAliased, TViewOption::CrossLine,
                               TViewOption::ShowGrid, TViewOption::ShowOutline, TViewOption::ShowFixed};
    // Each option is flipped, compared, then put back. Without the restore, the next pass would
    // start from a changed state and no longer match expected.
    for (TViewOption option : all) {
        SCOPED_TRACE(static_cast<int>(option));
        const bool before = state.ViewOptions().Get(option);
        state.SetViewOption(option, !before);
        TViewOptions flipped = expected;
        flipped.Set(option, !before);
        EXPECT_EQ(state.ViewOptions(), flipped) << "only that option changes";
        state.SetViewOption(option, before);
    }
    // Default-constructed TViewOptions stores {0, 1, 1, 0, 0, 0}, so its AntiAliased and CrossLine
    // are true and the other four are false.
    state.SetViewOptions(TViewOptions{});
    const TEnvSettings s = state.Settings();
    EXPECT_EQ((std::array{s.Invert, s.AntiAliased, s.CrossLine, s.ShowGrid, s.ShowOutline, s.ShowFixed}),
              (std::array{0, 1, 1, 0, 0, 0}))
        << "the defaults of a new settings store";
    EXPECT_EQ(s.GridColor, 0x123456) << "the other settings stay";
}

TEST(ViewTransState, MenuChoicesKeepTheStoredNumbers) {
    TViewTransState state;
    state.SetSettings(Unusual());
    // The stored FitMode 35 is none of the four modes, so FitModeKnown is false.
    EXPECT_FALSE(state.FitModeKnown());
    EXPECT_EQ(state.NextFitMode(), TFitMode::FitPage) << "a stored zoom outside the four starts the cycle";
    const std::pair<TFitMode, TFitMode> cycle[] = {{TFitMode::FitPage, TFitMode::FitWidth},
                                                   {TFitMode::FitWidth, TFitMode::FitHeight},
                                                   {TFitMode::FitHeight, TFitMode::Original},
                                                   {TFitMode::Original, TFitMode::FitPage}};
    // Each mode is set and then its successor is checked, covering the full cycle FitPage,
    // FitWidth, FitHeight, Original and back to FitPage.
    for (const auto& [from, to] : cycle) {
        state.SetFitMode(from);
        EXPECT_EQ(state.NextFitMode(), to);
    }

    // Menu choices write stored numbers: Group4 becomes 30. DblClickSave true becomes
    // DblClickNoSave 0, the reverse sense. TransparentPaste true becomes PasteMode 10, while the
    // starting 20 reads as false.
    state.SetTiffCompression(TCompressionChoice::Group4);
    EXPECT_EQ(state.Settings().TiffCompression, 30);
    EXPECT_FALSE(state.DblClickSave());
    state.SetDblClickSave(true);
    EXPECT_EQ(state.Settings().DblClickNoSave, 0);
    EXPECT_FALSE(state.TransparentPaste());
    state.SetTransparentPaste(true);
    EXPECT_EQ(state.Settings().PasteMode, 10);

    // Any value other than 20 is stored as 10, as 35 is here.
    state.SetSkewSizeMode(35);
    EXPECT_EQ(state.Settings().SkewSizeMode, 10) << "anything but 20 keeps the size";

    // The paper size is 2480 by 3508 under kind 60. Choosing kind 50 keeps that size, while kind
    // 30 overwrites it with 257 by 364.
    TEnvSettings pixels = Unusual();
    pixels.PaperKind = 60;
    pixels.PaperWidth = 2480;
    pixels.PaperHeight = 3508;
    state.SetSettings(pixels);
    state.SetPaperKind(50);
    EXPECT_EQ(state.Settings().PaperWidth, 2480) << "the user's own kind keeps the size";
    state.SetPaperKind(30);
    EXPECT_EQ(state.Settings().PaperWidth, 257) << "B4 takes its size";
    EXPECT_EQ(state.Settings().PaperHeight, 364);
}

TEST(ViewTransState, ParametersAndMouseMode) {
    TViewTransState state;
    // SetParam takes the int for id 10 and the float for id 30. It returns true for margin id 21,
    // where 0 is stored as 1.
    EXPECT_FALSE(state.SetParam(10, 7, 7.0f));
    EXPECT_EQ(state.Settings().SpotWidth, 7);
    EXPECT_TRUE(state.SetParam(21, 0, 0.0f)) << "a margin changed: the outline follows";
    EXPECT_EQ(state.Settings().MarginTop, 1);
    EXPECT_FALSE(state.SetParam(30, 1, 1.25f));
    EXPECT_FLOAT_EQ(state.Settings().RotateAngle, 1.25f);
    // After ClampMargins the left margin of 0 becomes 1, and the other three margins keep their
    // values.
    state.SetMargins(Rect(0, 2, 3, 4));
    state.ClampMargins();
    EXPECT_EQ(state.MarginRect(), Rect(1, 2, 3, 4));

    // A new state starts in mmSelect. StepMouseMode moves to mmEraseOutside, then mmEraseInside,
    // then back to mmSelect.
    EXPECT_EQ(state.MouseMode(), mmSelect);
    state.StepMouseMode();
    EXPECT_EQ(state.MouseMode(), mmEraseOutside);
    state.StepMouseMode();
    EXPECT_EQ(state.MouseMode(), mmEraseInside);
    state.StepMouseMode();
    EXPECT_EQ(state.MouseMode(), mmSelect);
    // A new state has the left pane active until SetActivePane chooses the right one.
    EXPECT_TRUE(state.LeftPaneActive());
    state.SetActivePane(TPaneSide::Right);
    EXPECT_FALSE(state.LeftPaneActive());
}

}  // namespace
}  // namespace lumi

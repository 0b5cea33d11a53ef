// The key table with the state it depends on, and the application-wide filter on real widgets: each key
// acts once, and a focused list, button, combo or text edit never also acts on a key that ran a command.

#include "corrector/KeyMap.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/editors/F_FullScreen.h"
#include "corrector/editors/F_FullScrn.h"
#include "corrector/F_ViewTrans.h"
#include "platform/qt/Application.h"
#include "shared/SelectDir.h"

namespace lumi {
namespace {

using enum TCommandId;
using W = TKeyWindow;
using F = TKeyFocus;

// Each case sets the window kind, the focused widget kind, whether a band is shown and whether the
// cell view is on. It then checks the command ResolveKey picks and whether the key is consumed,
// that is, kept from the focused widget.
TEST(KeyMap, ResolveKey) {
    struct TCase {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        W window;
        F focus;
        bool band;
        bool cell;
        std::optional<TCommandId> command;
        bool consumed;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // Notable rows: with Ctrl and Shift both held, Ctrl's command wins. Enter and digits go on to
    // a pane but are consumed on a button or a combo. Shifted punctuation maps back to the digit
    // or slash it came from, while keypad 3 maps to nothing. Alt+F gives nothing and is left to
    // the menus. In the cell view, Ctrl with D, S or W gives no command but is still consumed. A
    // text edit and another window get no command, except Alt alone, which cycles the mouse mode
    // and is consumed.
    const TCase cases[] = {
        {"K empties the list", Qt::Key_K, none, W::kMain, F::kPane, false, false, cmdRemoveAll, true},
        {"Shift+K", Qt::Key_K, shift, W::kMain, F::kPane, false, false, cmdRemoveChecked, true},
        {"Ctrl+K", Qt::Key_K, ctrl, W::kMain, F::kPane, false, false, cmdRemoveMenu, true},
        {"Ctrl+F darkens like F", Qt::Key_F, ctrl, W::kMain, F::kPane, false, false, cmdDarken, true},
        {"Shift+F darkens like F", Qt::Key_F, shift, W::kMain, F::kPane, false, false, cmdDarken, true},
        {"Ctrl+Shift+O: Ctrl first", Qt::Key_O, ctrl | shift, W::kMain, F::kPane, false, false, cmdAddFolder, true},
        {"I starts Lumirun", Qt::Key_I, none, W::kMain, F::kPane, false, false, cmdStartBatch, true},
        {"Ctrl+I joins two", Qt::Key_I, ctrl, W::kMain, F::kPane, false, false, cmdJoinTwo, true},
        {"Ctrl+R watches", Qt::Key_R, ctrl, W::kMain, F::kPane, false, false, cmdWatchFolder, true},
        {"Ctrl+P prints", Qt::Key_P, ctrl, W::kMain, F::kPane, false, false, cmdPrint, true},
        {"M", Qt::Key_M, none, W::kMain, F::kPane, false, false, cmdFullScreen1, true},
        {"Ctrl+M", Qt::Key_M, ctrl, W::kMain, F::kPane, false, false, cmdFullScreen2, true},
        {"Down on the list", Qt::Key_Down, none, W::kMain, F::kList, false, false, cmdNextFile, true},
        {"Space on a button", Qt::Key_Space, none, W::kMain, F::kButton, false, false, cmdSave, true},
        {"Escape", Qt::Key_Escape, none, W::kMain, F::kPane, false, false, cmdUndo, true},
        {"Shift+Escape", Qt::Key_Escape, shift, W::kMain, F::kPane, false, false, cmdUncheckAll, true},
        {"F4 alone", Qt::Key_F4, none, W::kMain, F::kPane, false, false, std::nullopt, false},
        {"Ctrl+F4", Qt::Key_F4, ctrl, W::kEditor, F::kPane, false, false, cmdCloseEditor, false},
        {"Enter goes on to the pane", Qt::Key_Return, none, W::kMain, F::kPane, false, false, cmdCropToMargins, false},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, W::kMain, F::kPane, false, false, cmdCropToMargins, false},
        {"Enter never presses a button", Qt::Key_Return, none, W::kEditor, F::kButton, false, false, cmdCropToMargins, true},
        {"a digit never searches a combo", Qt::Key_3, none, W::kMain, F::kCombo, false, false, cmdRotate180, true},
        {"3", Qt::Key_3, none, W::kMain, F::kPane, false, false, cmdRotate180, false},
        {"keypad 3 is another key", Qt::Key_3, Qt::KeypadModifier, W::kMain, F::kPane, false, false, std::nullopt, false},
        {"/", Qt::Key_Slash, none, W::kMain, F::kPane, false, false, cmdToGray, false},
        {"Shift+/ arrives as ?", Qt::Key_Question, shift, W::kMain, F::kPane, false, false, cmdToGray, false},
        {"Shift+1 arrives as !", Qt::Key_Exclam, shift, W::kMain, F::kPane, false, false, cmdRotate270, false},
        {"Shift+2 arrives as @", Qt::Key_At, shift, W::kMain, F::kPane, false, false, cmdRotate90, false},
        {"Shift+3 arrives as #", Qt::Key_NumberSign, shift, W::kMain, F::kPane, false, false, cmdRotate180, false},
        {"Shift+4 arrives as $", Qt::Key_Dollar, shift, W::kEditor, F::kPane, false, false, cmdNextFixedArea, false},
        {"Shift+5 arrives as %", Qt::Key_Percent, shift, W::kMain, F::kList, false, false, cmdPrevFixedArea, true},
        {"Delete", Qt::Key_Delete, none, W::kMain, F::kPane, false, false, cmdEraseInside, false},
        {"Backspace", Qt::Key_Backspace, none, W::kMain, F::kPane, false, false, cmdEraseInside, false},
        {"Shift+X despeckles (inside)", Qt::Key_X, shift, W::kMain, F::kPane, false, false, cmdDespeckle, true},
        {"a letter without a command", Qt::Key_D, ctrl, W::kEditor, F::kPane, false, true, std::nullopt, true},
        {"Ctrl+W in cells", Qt::Key_W, ctrl, W::kEditor, F::kPane, false, true, std::nullopt, true},
        {"Ctrl+S in cells", Qt::Key_S, ctrl, W::kMain, F::kPane, false, true, std::nullopt, true},
        {"Ctrl+A in cells selects all", Qt::Key_A, ctrl, W::kEditor, F::kPane, false, true, cmdSelectAll, true},
        {"D in cells: the move steps the cell", Qt::Key_D, none, W::kEditor, F::kPane, false, true, cmdMoveRight, true},
        {"Ctrl+D without cells moves", Qt::Key_D, ctrl, W::kMain, F::kPane, false, false, cmdMoveRight, true},
        {"Y with a band", Qt::Key_Y, none, W::kMain, F::kPane, true, false, cmdAddFixedArea, true},
        {"Y without a band", Qt::Key_Y, none, W::kMain, F::kPane, false, false, cmdEraseFixedAreas, true},
        {"Shift+Y without a band", Qt::Key_Y, shift, W::kMain, F::kPane, false, false, cmdEraseFixedAreas, true},
        {"Ctrl+Y", Qt::Key_Y, ctrl, W::kMain, F::kPane, true, false, cmdClearFixedAreas, true},
        {"Shift with a band", Qt::Key_Shift, shift, W::kEditor, F::kPane, true, false, cmdAddRegion, true},
        {"Shift without a band", Qt::Key_Shift, shift, W::kMain, F::kPane, false, false, std::nullopt, true},
        {"Ctrl alone", Qt::Key_Control, ctrl, W::kMain, F::kPane, false, false, std::nullopt, true},
        {"Tab", Qt::Key_Tab, none, W::kMain, F::kPane, false, false, std::nullopt, false},
        {"Alt+F belongs to the menus", Qt::Key_F, Qt::AltModifier, W::kMain, F::kPane, false, false, std::nullopt, false},
        {"a text edit keeps its keys", Qt::Key_2, none, W::kMain, F::kTextEdit, false, false, std::nullopt, false},
        {"a text edit keeps letters", Qt::Key_K, none, W::kEditor, F::kTextEdit, false, false, std::nullopt, false},
        {"another window", Qt::Key_Space, none, W::kOther, F::kButton, false, false, std::nullopt, false},
        {"Alt in another window", Qt::Key_Alt, Qt::AltModifier, W::kOther, F::kButton, false, false, cmdMouseModeCycle, true},
        {"Alt in a text edit", Qt::Key_Alt, Qt::AltModifier, W::kMain, F::kTextEdit, false, false, cmdMouseModeCycle, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TKeyContext context{c.window, c.focus, c.band, c.cell};
        const TKeyResult r = ResolveKey(c.key, c.mods, context);
        EXPECT_EQ(r.Command, c.command);
        EXPECT_EQ(r.Consumed, c.consumed);
    }
}

// Checks each key against one table: plain, with Ctrl and with Shift in the main window, and plain
// in an editor.
TEST(KeyMap, EveryRowOfTheKeyTable) {
    // Key, plain, with Ctrl, with Shift (an empty cell does what the plain key does), and whether the key
    // stays from the focused widget. Y and the Shift key depend on the band, A D S W on the cell view:
    // their rows follow.
    using TCommand = std::optional<TCommandId>;
    const TCommand same = std::nullopt;  // read: "as the plain key"
    struct TRow {
        const char* Key;
        int Code;
        TCommand Plain, Ctrl, Shift;
        bool Consumed;
    };
    const TRow rows[] = {
        {"A", Qt::Key_A, cmdMoveLeft, cmdSelectAll, same, true},
        {"B", Qt::Key_B, cmdEnlarge, cmdMagnifier, same, true},
        {"C", Qt::Key_C, cmdCenter, cmdCopy, same, true},
        {"D", Qt::Key_D, cmdMoveRight, same, same, true},
        {"E", Qt::Key_E, cmdRotateLeft, same, same, true},
        {"F", Qt::Key_F, cmdDarken, same, same, true},
        {"G", Qt::Key_G, cmdFitToMargins, same, same, true},
        {"H", Qt::Key_H, cmdOptions, same, same, true},
        {"I", Qt::Key_I, cmdStartBatch, cmdJoinTwo, same, true},
        {"J", Qt::Key_J, cmdCheckAll, cmdCheckSameFolder, same, true},
        {"K", Qt::Key_K, cmdRemoveAll, cmdRemoveMenu, cmdRemoveChecked, true},
        {"L", Qt::Key_L, cmdLighten, same, same, true},
        {"M", Qt::Key_M, cmdFullScreen1, cmdFullScreen2, same, true},
        {"N", Qt::Key_N, cmdShrink, same, same, true},
        {"O", Qt::Key_O, cmdAddFiles, cmdAddFolder, same, true},
        {"P", Qt::Key_P, cmdChooseSaveFolder, cmdPrint, same, true},
        {"Q", Qt::Key_Q, cmdZoomCycle, same, same, true},
        {"R", Qt::Key_R, cmdRotateRight, cmdWatchFolder, same, true},
        {"S", Qt::Key_S, cmdMoveDown, same, same, true},
        {"T", Qt::Key_T, cmdPaperSize, same, same, true},
        {"U", Qt::Key_U, cmdMergeFiles, cmdSplitFiles, same, true},
        {"V", Qt::Key_V, cmdRemoveBorder, cmdPaste, same, true},
        {"W", Qt::Key_W, cmdMoveUp, same, same, true},
        {"X", Qt::Key_X, cmdDespeckle, cmdEraseInside, same, true},
        {"Y", Qt::Key_Y, cmdEraseFixedAreas, cmdClearFixedAreas, same, true},
        {"Z", Qt::Key_Z, cmdDeskew, cmdEraseOutside, same, true},
        {"1", Qt::Key_1, cmdRotate270, same, same, false},
        {"2", Qt::Key_2, cmdRotate90, same, same, false},
        {"3", Qt::Key_3, cmdRotate180, same, same, false},
        {"4", Qt::Key_4, cmdNextFixedArea, same, same, false},
        {"5", Qt::Key_5, cmdPrevFixedArea, same, same, false},
        {"Enter", Qt::Key_Return, cmdCropToMargins, same, same, false},
        {"Space", Qt::Key_Space, cmdSave, same, same, true},
        {"/", Qt::Key_Slash, cmdToGray, same, same, false},
        {"Home", Qt::Key_Home, cmdFirstFile, same, same, true},
        {"End", Qt::Key_End, cmdLastFile, same, same, true},
        {"Up", Qt::Key_Up, cmdPrevFile, same, same, true},
        {"Down", Qt::Key_Down, cmdNextFile, same, same, true},
        {"Escape", Qt::Key_Escape, cmdUndo, same, cmdUncheckAll, true},
        {"Backspace", Qt::Key_Backspace, cmdEraseInside, same, same, false},
        {"Delete", Qt::Key_Delete, cmdEraseInside, same, same, false},
        {"F4", Qt::Key_F4, std::nullopt, cmdCloseEditor, same, false},
        {"a key not listed", Qt::Key_6, std::nullopt, same, same, false},
        {"another key not listed", Qt::Key_F5, std::nullopt, same, same, false},
    };
    // The plain context is the main window with a pane focused, no band and no cell view.
    const TKeyContext plain{W::kMain, F::kPane, false, false};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Key);
        const TKeyResult p = ResolveKey(row.Code, Qt::NoModifier, plain);
        EXPECT_EQ(p.Command, row.Plain);
        EXPECT_EQ(p.Consumed, row.Consumed);
        // An empty Ctrl or Shift cell means the modifier changes nothing, so the expected command
        // falls back to the plain one. For example, Ctrl+F gives cmdDarken, like F.
        EXPECT_EQ(ResolveKey(row.Code, Qt::ControlModifier, plain).Command, row.Ctrl ? row.Ctrl : row.Plain) << "Ctrl";
        EXPECT_EQ(ResolveKey(row.Code, Qt::ShiftModifier, plain).Command, row.Shift ? row.Shift : row.Plain) << "Shift";
        // The same in a full-screen editor.
        EXPECT_EQ(ResolveKey(row.Code, Qt::NoModifier, TKeyContext{W::kEditor, F::kPane, false, false}).Command,
                  row.Plain);
    }

    // Y with a band shown adds it as a fixed area (Ctrl+Y still clears them all).
    const TKeyContext band{W::kMain, F::kPane, true, false};
    EXPECT_EQ(ResolveKey(Qt::Key_Y, Qt::NoModifier, band).Command, cmdAddFixedArea);
    EXPECT_EQ(ResolveKey(Qt::Key_Y, Qt::ShiftModifier, band).Command, cmdAddFixedArea);
    EXPECT_EQ(ResolveKey(Qt::Key_Y, Qt::ControlModifier, band).Command, cmdClearFixedAreas);
    // The Shift key itself keeps a shown band as a region, and does nothing without one.
    EXPECT_EQ(ResolveKey(Qt::Key_Shift, Qt::ShiftModifier, band).Command, cmdAddRegion);
    EXPECT_EQ(ResolveKey(Qt::Key_Shift, Qt::ShiftModifier, plain).Command, std::nullopt);
    // In editor 1's cell view A, D, S and W step the cells through the move commands; with Ctrl, A selects
    // all and D, S and W do nothing.
    const TKeyContext cells{W::kEditor, F::kPane, false, true};
    const struct {
        int Code;
        TCommand Plain, Ctrl;
    } cellRows[] = {
        {Qt::Key_A, cmdMoveLeft, cmdSelectAll},
        {Qt::Key_D, cmdMoveRight, std::nullopt},
        {Qt::Key_S, cmdMoveDown, std::nullopt},
        {Qt::Key_W, cmdMoveUp, std::nullopt},
    };
    // With Ctrl, only A keeps a command in the cell view. D, S and W resolve to nothing there,
    // while outside the cells Ctrl+D still moves.
    for (const auto& row : cellRows) {
        SCOPED_TRACE(row.Code);
        EXPECT_EQ(ResolveKey(row.Code, Qt::NoModifier, cells).Command, row.Plain);
        EXPECT_EQ(ResolveKey(row.Code, Qt::ControlModifier, cells).Command, row.Ctrl);
    }
}

// The fourth argument marks a held, repeating key. Down keeps repeating its command. Held Shift
// and Alt give no command, even with a band shown, where a fresh Shift would add a region. They
// stay consumed.
TEST(KeyMap, HeldKeysRepeatOnlyTheirCommands) {
    const TKeyContext band{W::kMain, F::kPane, true, false};
    EXPECT_EQ(ResolveKey(Qt::Key_Down, Qt::NoModifier, band, true).Command, cmdNextFile);
    for (int key : {Qt::Key_Shift, Qt::Key_Alt}) {
        SCOPED_TRACE(key);
        const TKeyResult r = ResolveKey(key, Qt::NoModifier, band, true);
        EXPECT_FALSE(r.Command);
        EXPECT_TRUE(r.Consumed);
    }
}

// Compares every pair of table entries. Two entries with the same key and modifiers would leave
// one of them unreachable, and the message names both indexes.
TEST(KeyMap, EachKeyOnceInTheTable) {
    const auto& table = KeyTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].Key == table[j].Key && table[i].Mods == table[j].Mods) << i << " and " << j;
}

// A main window with a list, a button, a combo and an edit, an editor (a dialog with an auto-default
// button) and another dialog, the filter installed as the application's key hook.
class KeyMapFilterTest : public ::testing::Test {
protected:
    // The widgets below are children of main and are deleted with it; the two dialogs are separate
    // top-level windows.
    QWidget main;
    QListWidget* list = new QListWidget(&main);
    QPushButton* button = new QPushButton(QStringLiteral("button"), &main);
    QComboBox* combo = new QComboBox(&main);
    QLineEdit* edit = new QLineEdit(&main);
    // The filter counts this dialog as an editor window, through the predicate set in SetUp.
    QDialog editor;
    QPushButton* editorButton = new QPushButton(QStringLiteral("ok"), &editor);
    QDialog other;
    QLineEdit* otherEdit = new QLineEdit(&other);
    // Each command the filter ran, in order, as passed to its callback.
    std::vector<TCommandId> ran;
    // Counts clicks on both buttons; a key that ran a command must leave the count at 0.
    int buttonClicks = 0;

    void SetUp() override {
        auto* layout = new QVBoxLayout(&main);
        for (QWidget* w : {static_cast<QWidget*>(list), static_cast<QWidget*>(button), static_cast<QWidget*>(combo),
                           static_cast<QWidget*>(edit)})
            layout->addWidget(w);
        list->addItems({"a", "b", "c"});
        list->setCurrentRow(0);
        combo->addItems({"1", "2", "3"});
        // An auto-default button would normally be pressed by Return in its dialog. The Return
        // test below must rule that out.
        editorButton->setAutoDefault(true);
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        QObject::connect(editorButton, &QPushButton::clicked, [this] { ++buttonClicks; });
        // The filter takes main as the main window, a callback that records each command, and a
        // predicate naming which windows are editors; only &editor is one.
        App().SetKeyHook(TKeyMapFilter(
            &main, [this](TCommandId id) { ran.push_back(id); },
            [this](const QWidget* window) { return window == &editor; }));
        main.show();
        Activate(main);
    }
    // The hook is removed so later tests get the plain application.
    void TearDown() override { App().SetKeyHook(nullptr); }

    // Assumes the running application is a TLumiApplication, which holds the key hook.
    static TLumiApplication& App() { return *static_cast<TLumiApplication*>(QCoreApplication::instance()); }
    static void Activate(QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // The commands one key click ran, cleared for the next.
    std::vector<TCommandId> Click(QWidget* focus, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        focus->setFocus();
        ran.clear();
        QTest::keyClick(focus, key, mods);
        return ran;
    }
};

using TRan = std::vector<TCommandId>;

// The list stays on row 0 after Down and C, so it neither moved nor searched. The button is never
// clicked by Space. The combo keeps index 0 through Down, 3 and the Shift+1 sent to the list.
TEST_F(KeyMapFilterTest, ListButtonAndComboNeverAlsoActOnTheKey) {
    EXPECT_EQ(Click(list, Qt::Key_Down), TRan{cmdNextFile});
    EXPECT_EQ(Click(list, Qt::Key_C), TRan{cmdCenter});  // no keyboard search either
    EXPECT_EQ(list->currentRow(), 0);

    EXPECT_EQ(Click(button, Qt::Key_Space), TRan{cmdSave});
    EXPECT_EQ(buttonClicks, 0);

    EXPECT_EQ(Click(combo, Qt::Key_Down), TRan{cmdNextFile});
    EXPECT_EQ(Click(combo, Qt::Key_3), TRan{cmdRotate180});
    EXPECT_EQ(Click(list, Qt::Key_Exclam, Qt::ShiftModifier), TRan{cmdRotate270});  // Shift+1
    EXPECT_EQ(combo->currentIndex(), 0);

    Activate(editor);
    // Return in the editor runs the crop command, does not press the auto-default button, and
    // leaves the dialog open.
    EXPECT_EQ(Click(editorButton, Qt::Key_Return), TRan{cmdCropToMargins});
    EXPECT_EQ(buttonClicks, 0);
    EXPECT_TRUE(editor.isVisible()) << "Enter did not accept the editor";
}

// In a text edit, digits, letters and Down run nothing and go on to the edit: typing 2 and K gives
// "2k", and Down adds no text. In another window, K runs nothing and goes to that window's edit.
TEST_F(KeyMapFilterTest, TextEditsAndOtherWindowsKeepTheirKeys) {
    EXPECT_TRUE(Click(edit, Qt::Key_2).empty());
    EXPECT_TRUE(Click(edit, Qt::Key_K).empty());
    EXPECT_TRUE(Click(edit, Qt::Key_Down).empty());
    EXPECT_EQ(edit->text(), QStringLiteral("2k"));

    Activate(other);
    EXPECT_TRUE(Click(otherEdit, Qt::Key_K).empty());
    EXPECT_EQ(otherEdit->text(), QStringLiteral("k"));
}

// Alt alone runs the mouse-mode command both in the other dialog and in main.
TEST_F(KeyMapFilterTest, AltAloneStepsTheMouseModeInEveryWindowAndItsReleaseIsKept) {
    Activate(other);
    EXPECT_EQ(Click(otherEdit, Qt::Key_Alt), TRan{cmdMouseModeCycle});
    Activate(main);
    EXPECT_EQ(Click(list, Qt::Key_Alt), TRan{cmdMouseModeCycle});

    // The release is consumed: no menu bar takes it.
    const TKeyMapFilter filter(&main, [](TCommandId) {});
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(filter(list, &release));
    QKeyEvent otherRelease(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier);
    // The release of another key is not consumed.
    EXPECT_FALSE(filter(list, &otherRelease));
}

// The callback deletes the focused widget. Ctrl+F4 is a key that goes on after its command, yet
// the filter must report it as handled so nothing reaches the deleted target.
TEST_F(KeyMapFilterTest, AWindowClosedByItsKeyGetsNothingMore) {
    // Ctrl+F4 goes on after its command, but not to a widget the command destroyed.
    auto* doomed = new QWidget(&main);
    doomed->setFocusPolicy(Qt::StrongFocus);
    doomed->setFocus();
    const TKeyMapFilter filter(&main, [&](TCommandId) { delete doomed; });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(filter(doomed, &press));
}

// Builds the real main window with one page, opens both full-screen editors, and checks that every
// QAction under every top-level window has an empty shortcut.
TEST(KeyMapWindow, NoActionOfTheWindowOrItsEditorsCarriesAShortcut) {
    // Keys reach the commands through the key map alone; a shortcut would run a command a second time.
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;
    // The folder chooser hook is replaced so no folder dialog waits for input; it is reset at the
    // end.
    SetSelectFolderHook([](const QString&, const QString&) { return QString(); });
    test::WriteTiff(dir.File("page.tif"), 1);
    TFViewTrans w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.AddFiles(std::vector<std::string>{dir.File("page.tif")});
    w.RunCommand(cmdFullScreen1);
    w.RunCommand(cmdFullScreen2);
    int actions = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (const QAction* a : top->findChildren<QAction*>()) {
            ++actions;
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        }
    // More than 100 actions shows that the actions of the window and its editors were found, so
    // the shortcut check above covered them.
    EXPECT_GT(actions, 100);
    // Each editor pointer is checked before its window is closed, since the pointer can be null.
    for (QWidget* editor : std::initializer_list<QWidget*>{w.FFullScreen.data(), w.FFullScrn.data()})
        if (editor) editor->close();
    SetSelectFolderHook(nullptr);
}

}  // namespace
}  // namespace lumi

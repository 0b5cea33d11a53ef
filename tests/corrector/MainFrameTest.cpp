// The main window's frame as a new operator meets it on the offscreen platform: the menu bar's menus
// and where the page tools sit in them, the keys after a click on a thumbnail tab, and every toolbar
// button in sight at the window's design width and wider.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "CorrectorTestSupport.h"
#include "TestSupport.h"
#include "corrector/F_ViewTrans.h"
#include "shared/SelectDir.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

namespace fs = std::filesystem;

// Opens the main window offscreen and checks what an operator first sees: the menu bar's captions
// and the leading items of each menu, that no menu item carries its own shortcut, that the crop
// item fires the crop command, that arrow keys still reach the pages after a thumbnail tab is
// clicked, and that the window and its toolbars fit. Each test builds its window through Open,
// after SetUp has cleared the saved settings folder and made folder prompts answer with an empty
// string. TearDown removes that hook again, so it never outlives the test that set it.
class MainFrameTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    test::TFoldersScope folders{"", ""};
    test::TMsgBoxRecorder boxes;

    void SetUp() override {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // Deletes the settings folder under the generic config location, so nothing a previous run
        // saved there can change the menus, sizes or toolbars checked here.
        fs::remove_all(fs::path(config.toStdString()) / "Norvale");
        SetSelectFolderHook([](const QString&, const QString&) { return QString(); });
    }
    // Clearing the hook here keeps the empty-answer lambda from reaching any later test.
    void TearDown() override { SetSelectFolderHook(nullptr); }

    // Shows and activates the window before handing it back; the caller owns it and must keep it
    // alive while keys and clicks are sent.
    std::unique_ptr<TFViewTrans> Open() {
        auto window = std::make_unique<TFViewTrans>();
        window->show();
        QApplication::setActiveWindow(window.get());
        return window;
    }
};

// Separators and hidden actions are dropped, so the lists compare only captions a user can see.
QStringList Captions(const QList<QAction*>& actions) {
    QStringList captions;
    for (const QAction* action : actions)
        if (!action->isSeparator() && action->isVisible()) captions << action->text();
    return captions;
}

// Matches the caption exactly, spaces included ("파 일" is not "파일"), and gives nullptr when no
// top-level menu has it.
QMenu* MenuCaptioned(TFViewTrans& w, const QString& caption) {
    for (QAction* item : w.menuBar()->actions())
        if (item->text() == caption) return item->menu();
    return nullptr;
}

// Every action under a menu, submenus included.
void CollectActions(const QMenu& menu, QList<QAction*>& into) {
    for (QAction* action : menu.actions()) {
        into << action;
        // Recursion adds each submenu's actions right after the action that opens it.
        if (action->menu()) CollectActions(*action->menu(), into);
    }
}

TEST_F(MainFrameTest, MenusStandInTheWindowsOrderWithTheirItems) {
    auto w = Open();
    EXPECT_EQ(Captions(w->menuBar()->actions()),
              (QStringList{"파 일", "편 집", "작업창", "이미지보정", "마우스모드(Alt)", "보 기(Q)", "도움말"}));

    struct TMenuCase {
        const char* Menu;
        QStringList Items;  // the menu's items from the first, in order
    };
    const TMenuCase cases[] = {
        {"파 일",
         {"파일 열기(O)", "폴더 열기(Ctrl + O)", "파일 자동 인식(Ctrl + R)", "저장 경로 지정(P)", "목록에서 전체파일 선택(J)",
          "목록에서 같은 폴더  파일 선택(Ctrl + J)", "목록에서 파일 선택 해제(Shift + Esc)", "목록에서 파일 제거(K)",
          "목록에서 선택 파일 제거(Shift + K)", "목록에서 홀수 순서 파일 제거", "목록에서 짝수 순서 파일 제거",
          "목록에서 전체 파일 제거(Ctrl + K)", "이전 이미지(↑)", "다음 이미지(↓)", "하나의 파일(TIF,PDF)로 만들기(U)",
          "여러개의 파일(TIF,PDF)로 분리하기(Ctrl + U)", "멀티TIF <-> PDF 변환하기",
          "두 이미지를 좌우로 붙여 하나로 만들기(Ctrl + I)", "인 쇄(Ctrl + P)", "저 장(스페이스바)", "환경 설정(H)",
          "종 료(Ctrl + F4)"}},
        {"작업창", {"자동 보정(I)", "확대 창(Ctrl + B)", "전체 화면 1(M)", "전체화면 2(Ctrl + M)", "페이지 번호 넣기"}},
        {"이미지보정", {"기울기 보정(Z)", "자르기(Enter)", "잡티 제거(X)"}},
        {"마우스모드(Alt)", {"일반 선택", "외부영역 제거", "내부영역 제거"}},
        {"도움말", {"프로그램 정보", "도움말"}},
    };
    for (const TMenuCase& c : cases) {
        SCOPED_TRACE(c.Menu);
        QMenu* menu = MenuCaptioned(*w, QString::fromUtf8(c.Menu));
        ASSERT_NE(menu, nullptr);
        // Only the first Items.size() captions are compared, so a menu may have more items after
        // the ones listed.
        EXPECT_EQ(Captions(menu->actions()).mid(0, c.Items.size()), c.Items);
    }

    // Keys reach commands only through the key map: no menu item carries a shortcut of its own.
    for (QAction* top : w->menuBar()->actions()) {
        QList<QAction*> all;
        // Assumes every menu-bar action opens a menu; a bare action there would be dereferenced as
        // a null menu.
        CollectActions(*top->menu(), all);
        for (const QAction* action : all) EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
}

TEST_F(MainFrameTest, ShortCropItemRunsTheCropCommand) {
    test::WriteTiff(dir.File("a.tif"), 1);
    auto w = Open();
    w->AddFiles({dir.File("a.tif")});
    int runs = 0;
    // The counter rises only when the command's own action emits triggered, so runs is 1 only if
    // the menu item is that action or fires it.
    QObject::connect(w->Action(TCommandId::cmdCropToMargins), &QAction::triggered, [&runs] { ++runs; });
    QMenu* corrections = MenuCaptioned(*w, QStringLiteral("이미지보정"));
    ASSERT_NE(corrections, nullptr);
    for (QAction* action : corrections->actions())
        if (action->text() == QStringLiteral("자르기(Enter)")) action->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(MainFrameTest, KeysStayWithThePagesAfterAThumbnailTabClick) {
    test::WriteTiff(dir.File("two.tif"), 2);
    auto w = Open();
    w->AddFiles({dir.File("two.tif")});
    // Drops the boxes recorded while the file was added, so only what happens after the tab click
    // is left.
    boxes.Texts.clear();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), test::kHangMs));
    w->ListBox1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->ListBox1);
    QTabBar* tabs = w->ThumbnailTabs();
    // Clicks the centre of the second tab.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(tabs->currentIndex(), 1);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(qobject_cast<QLineEdit*>(focus), nullptr) << "focus went into a parameter edit";

    // Falls back to the window when nothing has focus, so the key is still delivered.
    QTest::keyClick(focus ? focus : w.get(), Qt::Key_Down);
    EXPECT_EQ(w->LeftPane().PageIndex(), 2) << "Down moves to the next page";
}

TEST_F(MainFrameTest, TheWholeWindowWithItsFrameFitsTheScreensAvailableArea) {
    auto w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), test::kHangMs));
    QApplication::processEvents();
    const QRect area = w->screen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " in " << area.width() << "x" << area.height();
    // Fitting alone is not enough; the frame must also fill the full width or the full height of
    // the available area.
    EXPECT_TRUE(frame.width() == area.width() || frame.height() == area.height()) << "as large as it can be";
}

TEST_F(MainFrameTest, EveryToolbarButtonShowsAtTheDesignWidthAndWider) {
    auto w = Open();
    // Checks the design width and a wider one, both at a height of 854.
    for (int width : {1270, 1600}) {
        SCOPED_TRACE(width);
        w->resize(width, 854);
        QApplication::processEvents();
        const QList<QToolBar*> bars = w->findChildren<QToolBar*>();
        ASSERT_FALSE(bars.isEmpty());
        for (QToolBar* bar : bars) {
            if (!bar->isVisible()) continue;
            for (QAction* action : bar->actions()) {
                if (action->isSeparator() || !action->isVisible()) continue;
                QWidget* button = bar->widgetForAction(action);
                ASSERT_NE(button, nullptr) << action->toolTip().toStdString();
                EXPECT_TRUE(button->isVisible()) << "behind the overflow: " << action->toolTip().toStdString();
                // The button's geometry is in the bar's coordinates, so a button partly outside
                // the bar's rect counts as clipped.
                EXPECT_TRUE(bar->rect().contains(button->geometry())) << "clipped: " << action->toolTip().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace lumi

/*
 * Tests for the folder-name input box and the folder picker, plus the hook that answers the picker
 * without any window. Both dialogs are modal, so each test queues its actions with WhenShown
 * before making the blocking call. The queued callback then runs inside the dialog's own event
 * loop, finds the visible dialog and clicks, types or accepts. Nested WhenShown calls handle the
 * input box that the picker's new-folder button opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "TestSupport.h"
#include "shared/F_UserInput.h"
#include "shared/SelectDir.h"

using namespace lumi;

namespace {

// Runs Action on the modal dialog of type D as soon as it shows.
template <class D>
void WhenShown(std::function<void(D*)> action) {
    // A zero-delay timer fires only once an event loop runs, which is the modal loop of the call
    // made right after. The lambda copies action because it outlives this function.
    QTimer::singleShot(0, [action] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return action(d);
        // Reached only when no visible top-level widget has type D; the test is marked failed, but
        // the dialog is not answered here.
        ADD_FAILURE() << "no dialog shown";
    });
}

}  // namespace

TEST(UserInput, ConfirmsOnlyANonEmptyName) {
    TFUserInput dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("폴더 이름"));
    EXPECT_EQ(dialog.Edit1->maxLength(), 30);
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("확 인"));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("취 소"));

    QString name = QStringLiteral("새폴더");
    // Queued before InputText, because InputText does not return until this callback closes the
    // dialog.
    WhenShown<TFUserInput>([](TFUserInput* d) {
        d->Edit1->clear();
        // Return with empty text must leave the dialog open, so the same dialog can then take the
        // real name.
        QTest::keyClick(d->Edit1, Qt::Key_Return);  // empty: stays open
        EXPECT_TRUE(d->isVisible());
        d->Edit1->insert(QStringLiteral("스캔"));
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
    // Confirming returns true and replaces the preset name with the typed text.
    EXPECT_TRUE(InputText(72, name));
    EXPECT_EQ(name, QStringLiteral("스캔"));

    WhenShown<TFUserInput>([](TFUserInput* d) { d->Button2->click(); });
    // Cancel returns false and leaves name holding its previous value.
    EXPECT_FALSE(InputText(72, name));
    EXPECT_EQ(name, QStringLiteral("스캔"));
}

TEST(SelectDir, ChoosesAFolderAndMakesNewOnes) {
    test::TTempDir dir;
    const QString root = QString::fromStdString(dir.Path().string());
    QString folder = QStringLiteral("stale");

    WhenShown<TFolderBrowseDialog>([&](TFolderBrowseDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("변환할 파일이 있는 폴더 선택"));
        EXPECT_EQ(d->NewFolderButton->text(), QStringLiteral("새폴더"));
        EXPECT_EQ(d->SelectedPath(), QDir::cleanPath(root));
        // Queued before NewFolderClick, which opens the input box modally; confirming the
        // prefilled name makes that folder inside root and selects it.
        WhenShown<TFUserInput>([](TFUserInput* input) { input->Button1->click(); });  // keeps "새폴더"
        d->NewFolderClick();
        EXPECT_EQ(d->SelectedPath(), root + QStringLiteral("/새폴더"));
        EXPECT_EQ(d->PathLabel->text(), d->SelectedPath());
        QMetaObject::invokeMethod(d, "accept");
    });
    // SelectFolder blocks until the queued callback accepts, then overwrites folder with the
    // chosen path.
    SelectFolder(root, QStringLiteral("변환할 파일이 있는 폴더 선택"), nullptr, folder);
    EXPECT_TRUE(QDir(root + QStringLiteral("/새폴더")).exists());
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    // The result is built on the cleaned root and ends with a single slash.
    EXPECT_EQ(folder, QDir::cleanPath(root) + QStringLiteral("/새폴더/")) << "the folder just made is the one chosen";

    // An existing folder picked in the dialog is given back as it is, whatever the start folder.
    QDir(root).mkpath(QStringLiteral("스캔/2024"));
    WhenShown<TFolderBrowseDialog>([&](TFolderBrowseDialog* d) {
        d->setDirectory(root + QStringLiteral("/스캔"));
        // The selected subfolder, not the shown directory, becomes the answer.
        d->selectFile(root + QStringLiteral("/스캔/2024"));
        QMetaObject::invokeMethod(d, "accept");
    });
    SelectFolder(root, QStringLiteral("변환할 파일이 있는 폴더 선택"), nullptr, folder);
    EXPECT_EQ(folder, QDir::cleanPath(root) + QStringLiteral("/스캔/2024/"));

    WhenShown<TFolderBrowseDialog>([](TFolderBrowseDialog* d) {
        EXPECT_EQ(d->SelectedPath(), QDir::homePath()) << "a missing start folder opens at home";
        d->reject();
    });
    // The start folder does not exist, so the picker falls back to home. Rejecting empties folder
    // even though it held a path before.
    SelectFolder(root + QStringLiteral("/missing"), QStringLiteral("x"), nullptr, folder);
    EXPECT_TRUE(folder.isEmpty()) << "cancel gives an empty folder";
}

TEST(SelectDir, HookAnswersWithoutADialog) {
    // With a hook set, its returned string becomes the answer, and no dialog is queued or shown.
    SetSelectFolderHook([](const QString&, const QString&) { return QStringLiteral("/tmp"); });
    QString folder;
    SelectFolder(QStringLiteral("/"), QStringLiteral("c"), nullptr, folder);
    // Cleared right after the call, so later tests get the real dialog again.
    SetSelectFolderHook(nullptr);
    EXPECT_EQ(folder, QStringLiteral("/tmp/"));
    // A path that already ends with a slash is returned unchanged, so "/" is not doubled.
    EXPECT_EQ(WithTrailingSlash(QStringLiteral("/")), QStringLiteral("/"));
}

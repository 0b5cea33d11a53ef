// One Lumidoc per user: the lock is taken in one step, a live holder keeps it, a killed one does not,
// and a second program start ends at once.

#include "corrector/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "TestSupport.h"
#include "tests/Waits.h"

namespace lumi {
namespace {

TEST(SingleInstance, LiveHolderKeepsTheLockAndAKilledOneLosesIt) {
    test::TTempDir dir;
    const QString folder = QString::fromStdString(dir.Path().string());
    {
        const TSingleInstance first(folder);
        EXPECT_TRUE(first.IsFirst());
        const TSingleInstance second(folder);
        EXPECT_FALSE(second.IsFirst());
    }
    EXPECT_TRUE(TSingleInstance(folder).IsFirst()) << "released with its holder";

    // A holder that dies without releasing (killed) leaves its lock file behind.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(TSingleInstance::LockPath(folder));
        _exit(lock.tryLock(0) ? 0 : 1);  // no destructor runs: the file stays
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(TSingleInstance::LockPath(folder)));
    EXPECT_TRUE(TSingleInstance(folder).IsFirst());
}

#ifdef LUMIDOC_PATH
TEST(SingleInstance, SecondStartEndsAtOnce) {
    const TSingleInstance running;  // this process holds the user's lock, as a running Lumidoc would
    ASSERT_TRUE(running.IsFirst());
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(LUMIDOC_PATH), {});
    ASSERT_TRUE(second.waitForStarted(test::kHangMs));
    ASSERT_TRUE(second.waitForFinished(test::kHangMs)) << "the second Lumidoc did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}
#endif

}  // namespace
}  // namespace lumi

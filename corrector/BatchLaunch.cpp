/*
 * Starts the batch program detached and keeps track of it by process id plus start time, so that a
 * reused id is not taken for it. BatchEntries chooses the paths to hand over. Launch checks
 * Running, writes the list file, calls the callback, starts the program, and then records its id
 * and its start time from /proc. Running compares that recorded time with the one read now.
 */
#include "corrector/BatchLaunch.h"

#include <signal.h>

#include <QProcess>
#include <QStringList>
#include <fstream>
#include <sstream>

#include "shared/BatchList.h"
#include "shared/SaveFolderNotice.h"

namespace lumi {

namespace {

// Field 22 of /proc/<pid>/stat (the start time in clock ticks) and whether the process is a zombie;
// empty when there is no such process.
std::string LiveStartTime(qint64 pid) {
    // Signal 0 only tests whether the process exists; a pid of 0 or below would address a process
    // group rather than one process, hence the guard.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return {};
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');  // the command name may hold spaces and parentheses
    if (close == std::string::npos) return {};
    // Skipping ") " makes the first field read the state, field 3.
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    fields >> state;  // field 3
    if (state == "Z" || state == "X") return {};
    std::string field;
    // Fields 4 to 22 are read in turn, so `field` ends on field 22; a shorter line gives empty.
    for (int n = 4; n <= 22; ++n)
        if (!(fields >> field)) return {};
    return field;  // field 22
}

}  // namespace

std::vector<std::string> BatchEntries(const TFileList& list) {
    std::vector<std::string> checked;
    std::vector<std::string> all;
    for (int i = 0; i < list.Count(); ++i) {
        all.push_back(list.Path(i));
        if (list.Checked(i)) checked.push_back(list.Path(i));
    }
    // Example: three entries with none checked give all three; with the second checked they give
    // only that one.
    return checked.empty() ? all : checked;
}

TBatchLauncher::TBatchLauncher(std::string program, std::string listFile)
    : program_(std::move(program)), listFile_(std::move(listFile)) {}

bool TBatchLauncher::Running() const {
    if (WindowClassExists(kAutoTransClass)) return true;
    const std::string started = LiveStartTime(pid_);
    // An empty result never matches, so a process that was never started (pid_ 0) or was already
    // gone when its time was read counts as not running.
    return !started.empty() && started == startTime_;
}

TBatchLauncher::TResult TBatchLauncher::Launch(const std::vector<std::string>& entries, const std::string& saveFolder,
                                               const std::string& sourceFolder, int listMode,
                                               const std::function<void()>& beforeStart) {
    if (Running()) return TResult::kAlreadyRunning;
    // The list file is written before the start; if writing throws, the callback and the start
    // never happen.
    WriteBatchListFile(listFile_, entries, saveFolder, sourceFolder, listMode);
    if (beforeStart) beforeStart();
    QStringList arguments;
    for (const std::string& p : BatchLaunchParameters()) arguments << QString::fromStdString(p);
    qint64 pid = 0;
    if (!QProcess::startDetached(QString::fromStdString(program_), arguments, QString(), &pid)) return TResult::kNotStarted;
    pid_ = pid;
    startTime_ = LiveStartTime(pid);
    return TResult::kStarted;
}

}  // namespace lumi

#pragma once
// Handing the file list to Lumirun: the entries that go, the list file, and Lumirun started detached
// with its three parameters. One Lumirun at a time: a launch is refused while a "TFAutoTrans" window
// exists or while the Lumirun this launcher started last is still alive (so that a second press before
// the first Lumirun has opened its window starts nothing). Lumidoc is one process with one thread, so
// the check and the start are one step.

#include <QtGlobal>
#include <functional>
#include <string>
#include <vector>

#include "corrector/FileList.h"

namespace lumi {

// The paths that go to Lumirun: the checked entries when at least one is checked, else all, in list
// order.
std::vector<std::string> BatchEntries(const TFileList& list);

class TBatchLauncher {
public:
    // Program is started with BatchLaunchParameters(); ListFile is written first.
    TBatchLauncher(std::string program, std::string listFile);

    enum class TResult { kStarted, kAlreadyRunning, kNotStarted };

    // Refused while Lumirun runs. Otherwise writes the list file (its error passes on: then nothing
    // else happens), calls BeforeStart (the settings stored for Lumirun), and starts the program
    // without a shell. A failed start is not an error: kNotStarted, the list file stays.
    TResult Launch(const std::vector<std::string>& entries, const std::string& saveFolder,
                   const std::string& sourceFolder, int listMode, const std::function<void()>& beforeStart = {});

    // A "TFAutoTrans" window exists, or the process started last is still alive.
    bool Running() const;
    // The process id of the program started last (0 when none).
    qint64 Pid() const { return pid_; }
    const std::string& Program() const { return program_; }
    void SetProgram(std::string program) { program_ = std::move(program); }

private:
    std::string program_;
    std::string listFile_;
    qint64 pid_ = 0;
    std::string startTime_;  // of that process, so that a reused process id is not taken for it
};

}  // namespace lumi

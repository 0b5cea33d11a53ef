#pragma once
// Folder watching: the worker thread TFileMonitor posts WM_FORMNOTIFY codes to its form when watching
// starts, when a file of the folder has been written or moved in, and when the folder cannot be
// watched; the form compares snapshots of the folder on the user-interface thread. File names are kept
// as the bytes the file system gives (a name that is not UTF-8 included); they are decoded only to be
// shown.

#include <QEvent>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumi {

// The private message of the forms, as an event type of its own.
constexpr int WM_FORMNOTIFY = 1801;

enum TFormNotifyCode : int {
    wnWatchStarted = 100,
    wnFolderChanged = 200,
    wnWatchFailed = 900,
};

// WM_FORMNOTIFY: a code, a second parameter (0 unless a sender says otherwise), and for the watcher's
// change notices the name (bytes, without folder) of the file whose writing ended or that was moved in.
class TFormNotifyEvent : public QEvent {
public:
    static QEvent::Type EventType();
    TFormNotifyEvent(int code, int param = 0, std::string fileName = {})
        : QEvent(EventType()), Code(code), Param(param), FileName(std::move(fileName)) {}
    const int Code;
    const int Param;
    const std::string FileName;
};

// Watches one folder (not its sub-folders) on a worker thread that only posts events to NotifyWnd.
// Files count as changed when their writing ends or they are moved in, so a file is never taken
// half-written. Destroying the monitor stops the thread and waits for it.
class TFileMonitor {
public:
    TFileMonitor() = default;
    ~TFileMonitor();
    TFileMonitor(const TFileMonitor&) = delete;
    TFileMonitor& operator=(const TFileMonitor&) = delete;

    // Set before Start, not changed afterwards.
    std::string Folder;
    unsigned NotifyFilter = 16;  // last-write changes of files
    QPointer<QObject> NotifyWnd;
    // The longest wait of one slice; a stop request also wakes the thread at once.
    int WaitSliceMs = 5000;

    void Start();
    // Asks the thread to stop and waits for it.
    void Terminate();
    bool Running() const { return thread_.joinable(); }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int wakeFd_ = -1;
    void Execute();
    void Post(int code, std::string fileName = {}) const;
};

// Names of files without folder, as the bytes they are.
using TFileNames = std::vector<std::string>;

// A watch takes its snapshot as soon as its folder is chosen, before anything else is asked, and
// takes up NewFolderFiles when the watcher has started: a file that arrived in between is not lost.

// Appends the names of all files directly in Folder, in enumeration order; folders are not listed.
void ListFolderFiles(TFileNames& list, const std::string& folder);
// The files directly in Folder that List does not hold, in enumeration order. Names are compared exactly,
// as the file system stores them: a name that differs from a listed one only in letter case names a file
// of its own wherever the file system keeps both.
TFileNames NewFolderFiles(const TFileNames& list, const std::string& folder);
// Appends to List the first of NewFolderFiles and returns True; False when every file is already
// listed. With Ready given, only the files named there (their writing has ended) are considered.
bool AddFirstNewFile(TFileNames& list, const std::string& folder, const TFileNames* ready = nullptr);
// What tells one state of a file from a later one: written again, appended to, or replaced by another.
struct TFileStamp {
    std::uintmax_t Inode = 0;
    std::uintmax_t Size = 0;
    std::int64_t ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
// The stamp of the file Path names now; none when there is no such file.
std::optional<TFileStamp> FileStampOf(const std::string& path);

// Whether a watch takes up the file of this name: a TIFF or JPEG file, by its extension in any case.
bool IsWatchedImage(const std::string& name);

}  // namespace lumi

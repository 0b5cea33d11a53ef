/*
 * Runs an inotify watch of one folder on a worker thread and turns its events into
 * TFormNotifyEvent posts to the form. Start creates an eventfd, and Terminate writes to it so the
 * thread's poll wakes at once and the join does not wait out WaitSliceMs. Execute posts
 * wnWatchStarted once the watch is set, then wnFolderChanged with the name of each written or
 * moved-in file. It posts wnWatchFailed and returns when setup or poll fails, or when the folder
 * itself goes. The free functions list folder files, compare snapshots, take file stamps and check
 * extensions on the caller's thread.
 */
#include "shared/FileMonitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "shared/Utils.h"

namespace lumi {

QEvent::Type TFormNotifyEvent::EventType() {
    // The static local registers the type once. If the hinted number is already taken, Qt hands
    // out another, so receivers must compare with EventType() rather than with the number.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + WM_FORMNOTIFY));
    return type;
}

namespace {

// A file descriptor closed when the holder goes.
class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

TFileMonitor::~TFileMonitor() { Terminate(); }

void TFileMonitor::Start() {
    // A second Start while the thread runs is ignored; after Terminate has joined, Start can run
    // the watch again.
    if (thread_.joinable()) return;
    stop_ = false;
    // If eventfd fails, wakeFd_ stays -1 and Execute reports wnWatchFailed.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Execute(); });
}

void TFileMonitor::Terminate() {
    if (!thread_.joinable()) return;
    stop_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // Writing 1 makes the eventfd readable, which ends the thread's poll early; the result is
        // not checked.
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    thread_.join();
    // Closed only after the join, so the thread never polls a closed descriptor.
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
}

void TFileMonitor::Post(int code, std::string fileName) const {
    // The QPointer is null once the form is destroyed, and then nothing is posted; postEvent takes
    // ownership of the new event.
    if (QObject* target = NotifyWnd.data())
        QCoreApplication::postEvent(target, new TFormNotifyEvent(code, 0, std::move(fileName)));
}

void TFileMonitor::Execute() {
    TFd notify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    // Last-write changes: a file closed after writing, or moved in whole. Watching the folder itself
    // tells when it goes away.
    const std::uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (notify.Get() < 0 || wakeFd_ < 0 || ::inotify_add_watch(notify.Get(), Folder.c_str(), mask) < 0) {
        Post(wnWatchFailed);
        return;
    }
    Post(wnWatchStarted);
    // The aligned buffer lets one read take many variable-length records, each a header followed
    // by len name bytes.
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    while (!stop_) {
        pollfd fds[2] = {{notify.Get(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, WaitSliceMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            Post(wnWatchFailed);  // the watch has ended: its form must not go on showing it as on
            return;
        }
        // Checked again after poll, so a wake-up from Terminate ends the loop without reading.
        if (stop_) break;
        if (ready == 0 || !(fds[0].revents & POLLIN)) continue;
        const ssize_t length = ::read(notify.Get(), buffer.data(), buffer.size());
        // The descriptor is non-blocking, so a read with nothing to take returns -1 and the loop
        // just polls again.
        if (length <= 0) continue;
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof(inotify_event);
            // Steps over the header and the padded name: a 16-byte header with len 16 moves at
            // forward by 32.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            // IN_IGNORED arrives when the kernel drops the watch, so the watch is reported as
            // ended.
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                Post(wnWatchFailed);
                return;
            }
            // Sub-folders made or moved in are not reported.
            if (event.mask & IN_ISDIR) continue;
            if (event.len > 0) Post(wnFolderChanged, std::string(name));  // the bytes, padding cut at the zero
        }
    }
}

void ListFolderFiles(TFileNames& list, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code walking;
    // An error from opening or stepping the folder ends the loop without throwing, leaving the
    // list empty or partial.
    for (fs::directory_iterator it(folder, walking), end; !walking && it != end; it.increment(walking)) {
        std::error_code kind;
        // When the kind cannot be read, is_directory returns false and the entry is listed as a
        // file.
        if (it->is_directory(kind)) continue;  // a link to a folder counts as a folder
        list.push_back(it->path().filename().string());
    }
}

TFileNames NewFolderFiles(const TFileNames& list, const std::string& folder) {
    // Names as the file system stores them: where it tells two names apart, so does the watch.
    const std::unordered_set<std::string> seen(list.begin(), list.end());
    TFileNames files;
    ListFolderFiles(files, folder);
    // For example, with list {a.tif} and a folder holding a.tif and b.tif, only b.tif is returned.
    std::erase_if(files, [&](const std::string& name) { return seen.contains(name); });
    return files;
}

bool AddFirstNewFile(TFileNames& list, const std::string& folder, const TFileNames* ready) {
    for (std::string& name : NewFolderFiles(list, folder)) {
        // A new file missing from Ready is passed over, so a later one whose writing has ended can
        // be taken instead.
        if (ready && std::find(ready->begin(), ready->end(), name) == ready->end()) continue;
        list.push_back(std::move(name));
        return true;
    }
    return false;
}

std::optional<TFileStamp> FileStampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // The modification time is turned into nanoseconds: 2 s and 5 ns give 2000000005.
    return TFileStamp{static_cast<std::uintmax_t>(st.st_ino), static_cast<std::uintmax_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool IsWatchedImage(const std::string& name) {
    // Names without one of these four extensions, such as .png, are not taken up.
    const std::string ext = LowerExtension(name);
    return ext == ".jpg" || ext == ".jpeg" || ext == ".tif" || ext == ".tiff";
}

}  // namespace lumi

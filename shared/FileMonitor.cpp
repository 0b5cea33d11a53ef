#include "shared/FileMonitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <array>
#include <cstdint>
#include <cstring>

namespace lumi {

QEvent::Type TFormNotifyEvent::EventType() {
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
    if (thread_.joinable()) return;
    stop_ = false;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Execute(); });
}

void TFileMonitor::Terminate() {
    if (!thread_.joinable()) return;
    stop_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
}

void TFileMonitor::Post(int code, const QString& fileName) const {
    if (QObject* target = NotifyWnd.data()) QCoreApplication::postEvent(target, new TFormNotifyEvent(code, 0, fileName));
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
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    while (!stop_) {
        pollfd fds[2] = {{notify.Get(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, WaitSliceMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            Post(wnWatchFailed);  // the watch has ended: its form must not go on showing it as on
            return;
        }
        if (stop_) break;
        if (ready == 0 || !(fds[0].revents & POLLIN)) continue;
        const ssize_t length = ::read(notify.Get(), buffer.data(), buffer.size());
        if (length <= 0) continue;
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                Post(wnWatchFailed);
                return;
            }
            if (event.mask & IN_ISDIR) continue;
            if (event.len > 0) Post(wnFolderChanged, QString::fromUtf8(name));
        }
    }
}

void ListFolderFiles(QStringList& list, const QString& folder) {
    list << QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
}

bool AddFirstNewFile(QStringList& list, const QString& folder, const QStringList* ready) {
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : files) {
        if (list.contains(name, Qt::CaseInsensitive)) continue;
        if (ready && !ready->contains(name)) continue;
        list << name;
        return true;
    }
    return false;
}

}  // namespace lumi

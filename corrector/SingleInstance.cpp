#include "corrector/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace lumi {

QString TSingleInstance::LockPath(const QString& folder) {
    const QString dir =
        folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder;
    return QDir(dir).filePath(QStringLiteral("Lumi_doc.lock"));
}

TSingleInstance::TSingleInstance(const QString& folder) : lock_(std::make_unique<QLockFile>(LockPath(folder))) {
    // A lock whose process is gone is stale at once; a live one is never taken over.
    lock_->setStaleLockTime(0);
    first_ = lock_->tryLock(0);
}

}  // namespace lumi

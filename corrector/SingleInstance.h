#pragma once
// One Lumidoc per user: a lock file "Lumi_doc.lock" in the user's runtime folder, held for the life of
// the program. Taking it is one atomic step (no look-then-create race); a lock left by a Lumidoc that
// was killed is found stale (its process is gone) and taken over.

#include <QLockFile>
#include <QString>
#include <memory>

namespace lumi {

class TSingleInstance {
public:
    // Tries to take the lock in Folder (the runtime folder when empty).
    explicit TSingleInstance(const QString& folder = QString());
    // False when another running Lumidoc holds the lock (or the lock file cannot be made).
    bool IsFirst() const { return first_; }
    static QString LockPath(const QString& folder = QString());

private:
    std::unique_ptr<QLockFile> lock_;
    bool first_ = false;
};

}  // namespace lumi

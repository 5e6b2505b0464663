// Changes made through the file-system port reach the disk without a sync
// each (two per file) for the life of this object; they are still made one by
// one in the order asked for. Whoever needs them on the disk at the end syncs
// the drive once (FileSystem::syncDrive).
#pragma once

#include "platform/fs/FileSystem.h"

namespace lanterra::pictavo {

class DeferredSyncs {
  public:
    DeferredSyncs() { lanterra::fs::fileSystem().deferSyncs(true); }
    ~DeferredSyncs() { lanterra::fs::fileSystem().deferSyncs(false); }
    DeferredSyncs(const DeferredSyncs&) = delete;
    DeferredSyncs& operator=(const DeferredSyncs&) = delete;
};

}  // namespace lanterra::pictavo

// Whole-or-nothing files: an unnamed or hidden temporary in the destination
// folder, linked in under its name only when complete, and a clean-up list of
// the hidden temporaries for exit() and the signals that end the process.
#include "files/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ".huesmith-" + 8 hexadecimal digits + ".tmp" and the terminating zero.
constexpr int kHiddenNameSize = 23;
// Hidden temporaries that may exist at once in one process.
constexpr int kHiddenSlots = 64;

enum SlotState : int { kFree, kClaimed, kLive };

// One hidden temporary that exit() or an ending signal must remove. The
// state is set to kLive only once folder and name are filled in, and the
// signal handler reads only live slots.
struct HiddenSlot {
  std::atomic<int> state{kFree};
  int folder = -1;
  char name[kHiddenNameSize] = {};
};
HiddenSlot HiddenSlots[kHiddenSlots];

// The signals that end a process and whose ending must not leave a hidden
// temporary, with what they did before the clean-up was put in front of them.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction PreviousActions[3];
std::atomic<bool> CleanUpInstalled{false};
// Numbers the hidden names this process makes.
std::atomic<unsigned> HiddenNamesMade{0};

void RemoveHiddenTemporaries() {
  for (HiddenSlot& slot : HiddenSlots) {
    if (slot.state.load() == kLive) unlinkat(slot.folder, slot.name, 0);
  }
}

void RemoveAtExit() { RemoveHiddenTemporaries(); }

// Removes the hidden temporaries when the signal is about to end the process
// (it had its default action), then lets that action happen. A handler that
// was there before is called instead: the process goes on and cleans up itself.
void OnEndingSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  for (int i = 0; i < 3; ++i) {
    if (kEndingSignals[i] != signal) continue;
    const struct sigaction& previous = PreviousActions[i];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
      previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
    } else {
      RemoveHiddenTemporaries();
      // The signal is blocked while its handler runs: raised again with its
      // default action, it ends the process as soon as this returns.
      sigaction(signal, &previous, nullptr);
      raise(signal);
    }
  }
  errno = savedErrno;
}

// Puts the clean-up in front of the ending signals (those not ignored) and
// exit(), once per process.
void InstallCleanUp() {
  if (CleanUpInstalled.exchange(true)) return;
  std::atexit(RemoveAtExit);
  for (int i = 0; i < 3; ++i) {
    struct sigaction current {};
    if (sigaction(kEndingSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    PreviousActions[i] = current;
    struct sigaction cleanUp {};
    cleanUp.sa_sigaction = OnEndingSignal;
    cleanUp.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&cleanUp.sa_mask);
    sigaction(kEndingSignals[i], &cleanUp, nullptr);
  }
}

// The ending signals held back while a hidden temporary is made and listed,
// so that none can come between the two.
struct EndingSignalsBlocked {
  sigset_t previous;
  EndingSignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : kEndingSignals) sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  }
  ~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
};

int ClaimSlot() {
  for (int i = 0; i < kHiddenSlots; ++i) {
    int expected = kFree;
    if (HiddenSlots[i].state.compare_exchange_strong(expected, kClaimed)) return i;
  }
  return -1;
}

void ReleaseSlot(int slot) { HiddenSlots[slot].state.store(kFree); }

// A hidden name no other temporary of this process has had, and unlikely
// to be another process's.
void MakeHiddenName(char (&name)[kHiddenNameSize]) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned mix = static_cast<unsigned>(getpid()) * 2654435761u;
  mix ^= static_cast<unsigned>(now.tv_nsec) ^ (HiddenNamesMade.fetch_add(1) * 40503u);
  std::snprintf(name, sizeof name, ".huesmith-%08x.tmp", mix);
}

// Links the unnamed temporary. Through /proc where it is mounted; without it,
// through the handle itself (which the host may allow only to privileged users).
int LinkUnnamed(const WholeFile& file, const char* name) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", file.handle);
  if (linkat(AT_FDCWD, path, file.folder, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  if (error == ENOENT && access("/proc/self/fd", X_OK) != 0) {
    if (linkat(file.handle, "", file.folder, name, AT_EMPTY_PATH) == 0) return 0;
    return errno;
  }
  return error;
}

// Gives the file a hidden name listed for the clean-up: a new hidden
// temporary (file has none yet), or, with linkUnnamed, a link to its unnamed
// temporary. The ending signals are held back from the making of the name
// to its listing, so that none can come between the two.
int TakeHiddenName(WholeFile& file, bool linkUnnamed) {
  InstallCleanUp();
  const int slot = ClaimSlot();
  if (slot < 0) return EMFILE;
  HiddenSlot& hidden = HiddenSlots[slot];
  hidden.folder = file.folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    MakeHiddenName(hidden.name);
    const EndingSignalsBlocked blocked;
    int error = 0;
    if (linkUnnamed) {
      error = LinkUnnamed(file, hidden.name);
    } else {
      const int fd = openat(file.folder, hidden.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) file.handle = fd;
      error = fd >= 0 ? 0 : errno;
    }
    if (error == 0) {
      hidden.state.store(kLive);
      file.hiddenSlot = slot;
      return 0;
    }
    if (error != EEXIST) {
      ReleaseSlot(slot);
      return error;
    }
  }
  ReleaseSlot(slot);
  return EEXIST;
}

// Own handle on the folder, so that the caller's may be closed meanwhile.
int TakeFolder(int folder, WholeFile& file) {
  file = WholeFile{};
  file.folder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  return file.folder < 0 ? errno : 0;
}

int Fail(WholeFile& file, int error) {
  if (file.folder >= 0) close(file.folder);
  file = WholeFile{};
  return error;
}

// Moves the hidden temporary to its name without replacing anything: one
// rename that refuses a taken name, or, where the file system cannot do that,
// a link (which refuses one too) and the removal of the hidden name.
int LinkHidden(const WholeFile& file, const char* name) {
  const HiddenSlot& hidden = HiddenSlots[file.hiddenSlot];
  if (renameat2(file.folder, hidden.name, file.folder, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (linkat(file.folder, hidden.name, file.folder, name, 0) != 0) return errno;
  unlinkat(file.folder, hidden.name, 0);
  return 0;
}

}  // namespace

int BeginWholeFile(int folder, WholeFile& file) {
  if (const int error = TakeFolder(folder, file)) return Fail(file, error);
  const int fd = openat(file.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    file.handle = fd;
    return 0;
  }
  const int error = errno;
  // A folder removed meanwhile refuses unnamed files as not permitted.
  struct stat folderInfo;
  if (fstat(file.folder, &folderInfo) == 0 && folderInfo.st_nlink == 0) return Fail(file, ENOENT);
  // File systems without unnamed files refuse the flag; kernels that do not
  // know it take it for a folder open.
  if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) return Fail(file, error);
  if (const int error = TakeHiddenName(file, false)) return Fail(file, error);
  return 0;
}

int BeginHiddenWholeFile(int folder, WholeFile& file) {
  if (const int error = TakeFolder(folder, file)) return Fail(file, error);
  if (const int error = TakeHiddenName(file, false)) return Fail(file, error);
  return 0;
}

int WriteWholeFile(WholeFile& file, std::span<const uint8_t> bytes) {
  if (file.handle < 0) return EBADF;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(file.handle, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

namespace {

// Syncs the data before the file takes a name, when it is durable: a crash
// can then leave the name only with the whole file behind it. A full disk
// may show only here.
int SyncBeforeName(WholeFile& file) {
  if (!file.durable || file.synced) return 0;
  if (fdatasync(file.handle) != 0) return errno;
  file.synced = true;
  return 0;
}

// The file stands under its name: the folder synced when durable, the
// handles closed, the WholeFile done. Returns 0, or the errno of the
// folder's sync (the file stands under its name all the same).
int FinishNamed(WholeFile& file) {
  if (file.hiddenSlot >= 0) ReleaseSlot(file.hiddenSlot);
  const int synced = !file.durable || fsync(file.folder) == 0 ? 0 : errno;
  // The data is on the disk already (or the caller syncs it), so closing
  // has nothing left to report.
  close(file.handle);
  close(file.folder);
  const bool durable = file.durable;
  file = WholeFile{};
  file.linked = true;
  file.synced = durable && synced == 0;
  return synced;
}

}  // namespace

int LinkWholeFile(WholeFile& file, const char* name) {
  if (file.handle < 0) return EBADF;
  if (const int error = SyncBeforeName(file)) return error;
  const int error = file.hiddenSlot >= 0 ? LinkHidden(file, name) : LinkUnnamed(file, name);
  if (error != 0) return error;
  return FinishNamed(file);
}

int StageWholeFileReplacement(WholeFile& file) {
  if (file.handle < 0) return EBADF;
  if (file.hiddenSlot >= 0) return 0;
  return TakeHiddenName(file, true);
}

int CompleteWholeFileReplacement(WholeFile& file, const char* name) {
  if (file.handle < 0 || file.hiddenSlot < 0) return EBADF;
  if (const int error = SyncBeforeName(file)) return error;
  // Listed until the rename is done: a signal before it removes the hidden
  // name, one after it finds nothing left to remove.
  if (renameat(file.folder, HiddenSlots[file.hiddenSlot].name, file.folder, name) != 0) return errno;
  return FinishNamed(file);
}

int ReplaceWholeFile(WholeFile& file, const char* name) {
  if (const int error = StageWholeFileReplacement(file)) return error;
  return CompleteWholeFileReplacement(file, name);
}

void DiscardWholeFile(WholeFile& file) {
  if (file.handle >= 0) {
    if (file.hiddenSlot >= 0) {
      unlinkat(file.folder, HiddenSlots[file.hiddenSlot].name, 0);
      ReleaseSlot(file.hiddenSlot);
    }
    close(file.handle);
  }
  if (file.folder >= 0) close(file.folder);
  const bool linked = file.linked;
  file = WholeFile{};
  file.linked = linked;
}

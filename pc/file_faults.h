// Counted faults in the file services, for tests only. The shipped programs
// never set these: with FileFaultAt at 0 every operation runs as usual. The
// file services keep one small helper for them, which counts each operation
// under its name.
//
// Every operation of pc/dos_files.h adds one to FileOperationCount as it
// starts: FindFirstFile, FindNextFile, CurrentDirectory, MakeDirectory,
// ChangeDirectory, DeleteFiles, OpenBinaryForReading, CreateNewFile,
// ReadBytes, WriteBytes, FileLength, FilePosition, CloseFile, CloseNewFile,
// MarkCurrentDirectory, ReturnToDirectory and IsFolderDirectlyInside.
// DosErrorNumber is pure and does not count.
//
// The operation whose count reaches FileFaultAt fails as if its host call had
// failed with errno FileFaultErrno: it does what it does on that failure
// (usually raising the mapped DOS error; FindFirstFile with ENOENT, ENOTDIR,
// ENAMETOOLONG or ELOOP finds nothing, as for a missing folder; CloseNewFile
// with EEXIST finds its name taken). Later operations run normally.
#pragma once
#include <cerrno>

struct FileFaults {
  // Operations started since the program began (tests may reset it to 0).
  long FileOperationCount = 0;
  // The count at which an operation fails; 0 = no fault.
  long FileFaultAt = 0;
  // The host error the faulted operation fails with.
  int FileFaultErrno = EIO;
  // The operation the fault hit, as named at its start ("WriteBytes"); null
  // until the fault has been reached.
  const char* FaultedOperation = nullptr;
};
extern FileFaults TheFileFaults;  // a test resets it with TheFileFaults = {};

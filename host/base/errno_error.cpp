/*
 * Translates between Linux errno values and platform error codes in both directions, and sets the
 * last error from errno on the failure paths of Linux calls. The two tables are not inverses of
 * each other: several errnos share one code, and several codes share one errno.
 */
#include "host/base/errno_error.h"

#include <cerrno>

// Each fault a user can act on keeps a code of its own, so its text says
// what happened: a read-only medium is not a refused permission, a folder
// is not a missing file.
DWORD HostErrorFromErrno(int error) {
  // An errno not listed gives ERROR_GEN_FAILURE, which maps back to EIO.
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTDIR: return ERROR_DIRECTORY;
    // All three map to ERROR_ACCESS_DENIED, which maps back to EACCES only; likewise ENFILE comes
    // back as EMFILE.
    case EACCES:
    case EPERM:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EISDIR: return ERROR_DIRECTORY_NOT_SUPPORTED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EDQUOT: return ERROR_DISK_QUOTA_EXCEEDED;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_GEN_FAILURE;
  }
}

int HostErrnoForError(DWORD error) {
  // FormatMessageA uses the result for the error text. ERROR_PATH_NOT_FOUND and
  // ERROR_MOD_NOT_FOUND are never produced from an errno but still read as ENOENT; 0 means the
  // code has no text.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND: return ENOENT;
    case ERROR_BAD_EXE_FORMAT: return ENOEXEC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_DIRECTORY_NOT_SUPPORTED: return EISDIR;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    case ERROR_GEN_FAILURE: return EIO;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_DISK_QUOTA_EXCEEDED: return EDQUOT;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    default: return 0;
  }
}

// errno is read when this runs, so it must come before any other call that can change errno.
void HostSetLastErrorFromErrno() { SetLastError(HostErrorFromErrno(errno)); }

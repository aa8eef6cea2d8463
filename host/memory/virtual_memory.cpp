/*
 * Hands out zero-filled anonymous mappings and releases them by address alone. Each mapping's
 * length is kept in a map under a mutex, because munmap needs the length. VirtualAlloc records
 * each block, and VirtualFree looks it up and removes it.
 */
#include <sys/mman.h>

#include <map>
#include <mutex>

#include "host/base/call_log.h"
#include "host/memory/memory_api.h"

namespace {

// The length of each mapping, for the release that names only its address.
std::mutex g_lock;
std::map<void*, SIZE_T>& Mappings() {
  static std::map<void*, SIZE_T> mappings;
  return mappings;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect) {
  // Only the null-address, read-write, committed form is served. Any other request is refused
  // before memory is touched.
  if (address != nullptr || bytes == 0 || !(type & MEM_COMMIT) || protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (HostCallFails("VirtualAlloc") || !HostAllocationAllowed(bytes)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Advice only: without large pages the block works the same, more slowly.
  madvise(block, bytes, MADV_HUGEPAGE);
  std::lock_guard<std::mutex> lock(g_lock);
  // Recorded after the mapping succeeds. VirtualFree needs this entry, since the caller passes 0
  // as the size.
  Mappings()[block] = bytes;
  return block;
}

BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type) {
  if (address == nullptr || bytes != 0 || type != MEM_RELEASE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SIZE_T length = 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto found = Mappings().find(address);
    if (found == Mappings().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = found->second;
    // The entry is erased under the lock before munmap, so a second VirtualFree of the same
    // address fails with ERROR_INVALID_ADDRESS instead of unmapping twice.
    Mappings().erase(found);
  }
  munmap(address, length);
  return TRUE;
}

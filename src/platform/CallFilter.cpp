#include "platform/CallFilter.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Installed.h"

namespace orvane::platform::CallFilter {

namespace {

// The architecture the filter reads system calls of: the one Orvane is built for. A process may
// still make system calls of another convention (32-bit ones on x86-64 through int 0x80), whose
// numbers mean other calls; those end the process.
#if defined(__x86_64__)
constexpr std::uint32_t nativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t nativeArch = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
constexpr std::uint32_t nativeArch = AUDIT_ARCH_I386;
#elif defined(__arm__) && !defined(__ARMEB__)
constexpr std::uint32_t nativeArch = AUDIT_ARCH_ARM;
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::uint32_t nativeArch = AUDIT_ARCH_RISCV64;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr std::uint32_t nativeArch = AUDIT_ARCH_PPC64LE;
#elif defined(__s390x__)
constexpr std::uint32_t nativeArch = AUDIT_ARCH_S390X;
#else
constexpr std::uint32_t nativeArch = 0;  // unknown: no filter
#endif

// The calls that reach another process: each fails, so the program sees a refusal it can report.
const std::vector<long>& refusedCalls() {
  static const std::vector<long> calls = {
      SYS_socket, SYS_socketpair,
#ifdef SYS_socketcall
      // Where every socket call goes through one multiplexer, all of it: without a socket there is
      // nothing for the others to act on.
      SYS_socketcall,
#endif
#ifdef SYS_io_uring_setup
      // A ring's socket operation opens one without the socket call.
      SYS_io_uring_setup, SYS_io_uring_enter, SYS_io_uring_register,
#endif
      // System V's objects are found by a number, not a path, and are open to every process of
      // their owner: getting one by its key and acting on it by its id are both refused.
#ifdef SYS_shmget
      SYS_shmget, SYS_shmat, SYS_shmctl,
#endif
#ifdef SYS_msgget
      SYS_msgget, SYS_msgsnd, SYS_msgrcv, SYS_msgctl,
#endif
#ifdef SYS_semget
      SYS_semget, SYS_semop, SYS_semctl,
#endif
#ifdef SYS_semtimedop
      SYS_semtimedop,
#endif
#ifdef SYS_semtimedop_time64
      SYS_semtimedop_time64,
#endif
#ifdef SYS_ipc
      // The multiplexer that older architectures reach System V through.
      SYS_ipc,
#endif
      // The keyrings hold the user's secrets (a file system's keys, a login's tickets); the child
      // also starts in an empty session keyring of its own, so even where it could ask it holds
      // none of them.
      SYS_keyctl, SYS_add_key, SYS_request_key,
  };
  return calls;
}

sock_filter statement(std::uint16_t code, std::uint32_t k) { return BPF_STMT(code, k); }
sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t yes, std::uint8_t no) {
  return BPF_JUMP(code, k, yes, no);
}

std::vector<sock_filter> program() {
  constexpr std::uint32_t refuse = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
  std::vector<sock_filter> filter = {
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      jump(BPF_JMP | BPF_JEQ | BPF_K, nativeArch, 1, 0),
      statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
#if defined(__x86_64__)
  // x32 calls carry the native architecture with this bit set in their number.
  constexpr std::uint32_t x32Bit = 0x40000000;
  filter.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, x32Bit, 0, 1));
  filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
#endif
  for (long call : refusedCalls()) {
    filter.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    filter.push_back(statement(BPF_RET | BPF_K, refuse));
  }
  filter.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return filter;
}

bool kernelFilters() {
  static const bool offered = [] {
    std::uint32_t action = SECCOMP_RET_ERRNO;
    return nativeArch != 0 && ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
  }();
  return offered;
}

Installed<Seams>& installed() {
  static Installed<Seams> seams;
  return seams;
}

}  // namespace

bool available() { return !installed().get().unavailable && kernelFilters(); }

void setSeams(Seams seams) { installed().set(seams); }

int applyToThisThread() {
  if (!kernelFilters()) return ENOSYS;
  auto filter = program();
  const sock_fprog fprog{.len = static_cast<unsigned short>(filter.size()), .filter = filter.data()};
  // Without SECCOMP_FILTER_FLAG_TSYNC: the calling thread only, like Landlock's restrict_self.
  if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &fprog) != 0) return errno;
  return 0;
}

}  // namespace orvane::platform::CallFilter

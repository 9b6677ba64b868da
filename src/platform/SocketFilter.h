#pragma once

// A system-call filter (seccomp) that keeps a confined child from opening sockets of any family.
// Landlock holds what a child may do with files, but a program that runs inside the confinement
// could still open a socket to the session bus or an ssh-agent (a path socket), to an abstract
// socket, or over the network, and through it ask another process to act for it. The filter is
// inherited by every child started after it, like Landlock's rules, and no program can lift it.
namespace orvane::platform::SocketFilter {

// Whether this kernel can filter system calls for the architecture Orvane is built for. For tests,
// ORVANE_SOCKET_FILTER=0 says no, as a kernel without seccomp would.
bool available();

// Filters the calling thread and every child it starts from then on: socket, socketpair (and
// socketcall, where the architecture has it) and io_uring, which opens sockets of its own, fail
// with EACCES; a system call of another architecture, or of the x32 convention on x86-64, which
// the filter could not read the same way, ends the process. The thread must have no_new_privs set
// already. 0, else an error number.
int applyToThisThread();

}  // namespace orvane::platform::SocketFilter

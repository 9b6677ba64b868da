#pragma once

// A system-call filter (seccomp) that keeps a confined child from reaching other processes by any
// road Landlock doesn't hold. Landlock holds what a child may do with files, but a program that
// runs inside the confinement could still open a socket to the session bus or an ssh-agent (a
// path socket), to an abstract socket, or over the network, and through it ask another process to
// act for it; attach the user's System V shared memory, send to their message queues or move
// their semaphores, which no file names; or read the secrets in the user's kernel keyrings. The
// filter is inherited by every child started after it, like Landlock's rules, and no program can
// lift it.
namespace orvane::platform::CallFilter {

// Whether this kernel can filter system calls for the architecture Orvane is built for.
bool available();

// Filters the calling thread and every child it starts from then on: socket, socketpair (and
// socketcall, where the architecture has it) and io_uring, which opens sockets of its own; every
// System V IPC call (and ipc, where the architecture has it); and keyctl, add_key and request_key:
// each fails with EACCES. A system call of another architecture, or of the x32 convention on
// x86-64, which the filter could not read the same way, ends the process. The thread must have
// no_new_privs set already. 0, else an error number.
int applyToThisThread();

// What tests put in place of the kernel's answer: a kernel that can't filter (as without seccomp).
// Nothing in the program installs it.
struct Seams {
  bool unavailable = false;
};
void setSeams(Seams seams);

}  // namespace orvane::platform::CallFilter

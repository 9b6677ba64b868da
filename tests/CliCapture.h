#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace orvane::testing {

// What one in-process command wrote to standard output and standard error, and its status.
struct Captured {
  int code = 0;
  std::string out;
  std::string err;
};

namespace detail {

class Redirect {
 public:
  explicit Redirect(int descriptor) : descriptor_(descriptor) {
    char name[] = "/tmp/orvane-capture-XXXXXX";
    file_ = ::mkstemp(name);
    ::unlink(name);
    saved_ = ::dup(descriptor);
    ::dup2(file_, descriptor);
  }
  ~Redirect() {
    if (saved_ >= 0) finish();
  }
  // Restores the descriptor and returns what was written to it.
  std::string finish() {
    std::fflush(nullptr);
    ::dup2(saved_, descriptor_);
    ::close(saved_);
    saved_ = -1;
    std::string text;
    char buffer[4096];
    ::lseek(file_, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(file_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(file_);
    return text;
  }

 private:
  int descriptor_, file_, saved_;
};

}  // namespace detail

// Runs the call with both outputs sent to files (never a terminal, so no spinner shows).
inline Captured capture(const std::function<int()>& call) {
  std::fflush(stdout);
  std::fflush(stderr);
  detail::Redirect out(1), err(2);
  Captured result;
  result.code = call();
  std::fflush(stdout);
  std::fflush(stderr);
  result.err = err.finish();
  result.out = out.finish();
  return result;
}

}  // namespace orvane::testing

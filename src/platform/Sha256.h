#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace orvane::platform {

using Digest = std::array<unsigned char, 32>;

// An incremental SHA-256 hasher (OpenSSL EVP). Copyable state, so a hash of a file's head can be
// finished while the same state goes on to hash the whole file.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256& other);
  Sha256& operator=(const Sha256& other);
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(const void* data, std::size_t size);
  Digest finish() const;  // leaves the running state as it is

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvane::platform

#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace orvane::platform {

using Digest = std::array<unsigned char, 16>;

// An incremental 128-bit hasher (XXH3-128 from libxxhash). Not cryptographic: it only groups files
// that may be equal, and the kernel compares every byte before anything is shared. Copyable state,
// so a hash of a file's head can be finished while the same state goes on to hash the whole file.
class Hash128 {
 public:
  Hash128();
  ~Hash128();
  Hash128(const Hash128& other);
  Hash128& operator=(const Hash128& other);
  Hash128(Hash128&&) noexcept;
  Hash128& operator=(Hash128&&) noexcept;

  void update(const void* data, std::size_t size);
  Digest finish() const;  // leaves the running state as it is

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvane::platform

/*
 * Keeps an XXH3 128-bit streaming state behind a pointer, so Hash128 can be moved and copied: a
 * copy duplicates the running state, and finish reads a digest without ending the stream.
 */
#include "platform/Hash128.h"

#include <xxhash.h>

#include <new>

namespace orvane::platform {

struct Hash128::State {
  XXH3_state_t* xxh = XXH3_createState();
  ~State() { XXH3_freeState(xxh); }
};

Hash128::Hash128() : state_(std::make_unique<State>()) {
  // A failed allocation or reset throws bad_alloc, so every constructed hasher holds a usable
  // state.
  if (!state_->xxh || XXH3_128bits_reset(state_->xxh) != XXH_OK) throw std::bad_alloc();
}

Hash128::~Hash128() = default;
Hash128::Hash128(Hash128&&) noexcept = default;
Hash128& Hash128::operator=(Hash128&&) noexcept = default;

Hash128::Hash128(const Hash128& other) : state_(std::make_unique<State>()) {
  if (!state_->xxh) throw std::bad_alloc();
  XXH3_copyState(state_->xxh, other.state_->xxh);
}

Hash128& Hash128::operator=(const Hash128& other) {
  // The copy is built whole before it is moved in, so a throwing copy leaves this one unchanged.
  if (this != &other) *this = Hash128(other);
  return *this;
}

void Hash128::update(const void* data, std::size_t size) {
  if (size > 0) XXH3_128bits_update(state_->xxh, data, size);
}

Digest Hash128::finish() const {
  Digest digest{};
  XXH128_canonical_t canonical;
  // The canonical form is big-endian, so the digest's bytes are the same on every machine.
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh));
  static_assert(sizeof canonical.digest == sizeof digest);
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = canonical.digest[i];
  return digest;
}

}  // namespace orvane::platform

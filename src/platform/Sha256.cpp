/*
 * Computes SHA-256 through an OpenSSL EVP digest context kept in a heap-allocated State, which
 * frees the context when destroyed. Construction and copying each make a fresh context, and throw
 * when it can't be set up or duplicated. Moves only hand over the pointer, so a moved-from object
 * has no state left.
 */
#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace orvane::platform {

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

Sha256::Sha256(const Sha256& other) : state_(std::make_unique<State>()) {
  if (!state_->context || EVP_MD_CTX_copy_ex(state_->context, other.state_->context) != 1)
    throw std::runtime_error("SHA-256 state can't be copied");
}

Sha256& Sha256::operator=(const Sha256& other) {
  // Building the copy in a temporary first means a copy that throws leaves this object unchanged.
  if (this != &other) *this = Sha256(other);
  return *this;
}

void Sha256::update(const void* data, std::size_t size) {
  if (size > 0) EVP_DigestUpdate(state_->context, data, size);
}

Digest Sha256::finish() const {
  Sha256 copy(*this);
  Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(copy.state_->context, digest.data(), &length);
  return digest;
}

}  // namespace orvane::platform

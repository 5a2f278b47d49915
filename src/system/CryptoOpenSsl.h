#pragma once
// What the crypto files share of OpenSSL: owning pointers that release its objects on every
// path, and one way to turn its failures into CryptoError. Only the crypto files include this;
// everyone else includes system/Crypto.h.

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <string>

#include "system/Crypto.h"

namespace engine::crypto_detail {

template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, Deleter<EVP_CIPHER_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;
// Key components may be private, so they are wiped when released.
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_clear_free>>;

// Adds the first queued OpenSSL reason to the message and leaves the queue empty, so a later
// failure does not report a stale reason.
[[noreturn]] void ThrowOpenSsl(std::string message);

inline std::string BytesToString(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace engine::crypto_detail

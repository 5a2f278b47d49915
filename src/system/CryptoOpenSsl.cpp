/*
 * Turns a failed libcrypto call into a CryptoError from the thread's error queue, so call it
 * before any other OpenSSL call.
 */
#include "system/CryptoOpenSsl.h"

#include <openssl/err.h>

namespace engine::crypto_detail {

void ThrowOpenSsl(std::string message) {
  if (const unsigned long code = ERR_get_error(); code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    message += " (";
    message += reason;
    message += ")";
  }
  ERR_clear_error();
  throw CryptoError(message);
}

}  // namespace engine::crypto_detail

/*
 * Computes the password digest with OpenSSL's MD5 over the random number followed by the password,
 * then writes each digest byte as two lower-case hex digits.
 */
#include "pjlink/Digest.h"

#include <openssl/evp.h>

namespace lanterra::pjlink {

std::string passwordDigest(std::string_view random, std::string_view password) {
    std::string input(random);
    input += password;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty string tells the caller that the digest call failed.
    if (EVP_Digest(input.data(), input.size(), digest, &size, EVP_md5(), nullptr) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace lanterra::pjlink

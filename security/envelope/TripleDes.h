// Triple DES (EDE with three keys) on 8-byte blocks, and CBC over runs of them.
//
// A 24-byte key is three DES keys: K1 = bytes 0-7, K2 = 8-15, K3 = 16-23.
// Encryption is E(K1), D(K2), E(K3); decryption D(K3), E(K2), D(K1). A block
// is two u32 words, each loaded from four bytes most significant first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "security/crypto/Des.h"
#include "security/envelope/StreamFormat.h"

namespace vantrel {

class CTripleDes {
public:
    explicit CTripleDes(const uint8_t key[kTripleDesKeySize]);
    // The key schedules are wiped.
    ~CTripleDes();
    CTripleDes(const CTripleDes&) = delete;
    CTripleDes& operator=(const CTripleDes&) = delete;

    void EncryptBlock(uint32_t block[2]) const;
    void DecryptBlock(uint32_t block[2]) const;

    // CBC over `blocks` whole blocks in place. `chain` is the previous
    // ciphertext block on entry and the last ciphertext block on return.
    void EncryptCbc(uint8_t* data, size_t blocks, uint32_t chain[2]) const;
    void DecryptCbc(uint8_t* data, size_t blocks, uint32_t chain[2]) const;

private:
    uint32_t encrypt_[3][kDesScheduleWords];  // E(K1), D(K2), E(K3)
    uint32_t decrypt_[3][kDesScheduleWords];  // D(K3), E(K2), D(K1)
};

}  // namespace vantrel

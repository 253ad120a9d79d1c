#include "security/envelope/TripleDes.h"

#include <cstring>

#include "security/crypto/ByteOrder.h"

namespace vantrel {

CTripleDes::CTripleDes(const uint8_t key[kTripleDesKeySize]) {
    DesKeySchedule(encrypt_[0], key, kDesEncrypt);
    DesKeySchedule(encrypt_[1], key + 8, kDesDecrypt);
    DesKeySchedule(encrypt_[2], key + 16, kDesEncrypt);
    DesKeySchedule(decrypt_[0], key + 16, kDesDecrypt);
    DesKeySchedule(decrypt_[1], key + 8, kDesEncrypt);
    DesKeySchedule(decrypt_[2], key, kDesDecrypt);
}

CTripleDes::~CTripleDes() {
    explicit_bzero(encrypt_, sizeof encrypt_);
    explicit_bzero(decrypt_, sizeof decrypt_);
}

void CTripleDes::EncryptBlock(uint32_t block[2]) const {
    DesBlock(block, encrypt_[0]);
    DesBlock(block, encrypt_[1]);
    DesBlock(block, encrypt_[2]);
}

void CTripleDes::DecryptBlock(uint32_t block[2]) const {
    DesBlock(block, decrypt_[0]);
    DesBlock(block, decrypt_[1]);
    DesBlock(block, decrypt_[2]);
}

void CTripleDes::EncryptCbc(uint8_t* data, size_t blocks, uint32_t chain[2]) const {
    uint32_t block[2] = {chain[0], chain[1]};
    for (size_t i = 0; i < blocks; ++i, data += kTripleDesBlockSize) {
        block[0] ^= LoadUint32BE(data);
        block[1] ^= LoadUint32BE(data + 4);
        EncryptBlock(block);
        StoreUint32BE(block[0], data);
        StoreUint32BE(block[1], data + 4);
    }
    chain[0] = block[0];
    chain[1] = block[1];
}

void CTripleDes::DecryptCbc(uint8_t* data, size_t blocks, uint32_t chain[2]) const {
    uint32_t previous[2] = {chain[0], chain[1]};
    for (size_t i = 0; i < blocks; ++i, data += kTripleDesBlockSize) {
        const uint32_t cipher[2] = {LoadUint32BE(data), LoadUint32BE(data + 4)};
        uint32_t block[2] = {cipher[0], cipher[1]};
        DecryptBlock(block);
        StoreUint32BE(block[0] ^ previous[0], data);
        StoreUint32BE(block[1] ^ previous[1], data + 4);
        previous[0] = cipher[0];
        previous[1] = cipher[1];
    }
    chain[0] = previous[0];
    chain[1] = previous[1];
}

}  // namespace vantrel

// Writes test key files (run by hand; the output is committed under
// tests/support/keys/): <name>.txt for each name, a key pair as the key
// generator makes it, except "key_low_modulus", a key from before the
// generator set the two top bits of its primes (n below 2^1023).
// Usage: make_test_keys <keys folder> <name>...
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/keygen/KeyGenerator.h"
#include "tools/keygen/KeyText.h"

namespace {

constexpr uint32_t kCreation = 1700000000;  // 2023-11-14
constexpr uint32_t kExpiry = 4000000000;    // 2096-10-02

bool Write(const std::string& path, const std::string& comment,
           const vantrel::CPrivateKeyInfo& key) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "# " << comment << "\n" << vantrel::FormatPrivateKeyText(key);
    return static_cast<bool>(out);
}

}  // namespace

bool WriteLowModulusKey(const std::string& path);

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <keys folder> <name>...\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "key_low_modulus") {
            if (!WriteLowModulusKey(folder + "/" + name + ".txt"))
                return 1;
            continue;
        }
        vantrel::CPrivateKeyInfo key;
        if (vantrel::GenerateKeyPair(kCreation, kExpiry, &key) != 0 ||
            !Write(folder + "/" + name + ".txt", "Test key made by the key generator", key)) {
            return 1;
        }
    }
    return 0;
}

bool WriteLowModulusKey(const std::string& path) {
    // Primes just above 2^511 (bit 511 set, the next ones clear).
    vantrel::CBigNumber512 p, q;
    uint8_t bytes[64];
    vantrel::SystemRandomBytes(bytes, sizeof(bytes));
    p.LoadWords(bytes);
    p.Words()[15] = 0x80000000u | (p.Words()[15] & 0x0FFFFFFFu);
    vantrel::SystemRandomBytes(bytes, sizeof(bytes));
    q.LoadWords(bytes);
    q.Words()[15] = 0x80000000u | (q.Words()[15] & 0x0FFFFFFFu);
    vantrel::CPrivateKeyInfo low;
    if (vantrel::NextPrime(&p, 3, vantrel::SystemRandomBytes) != 0 ||
        vantrel::NextPrime(&q, 7, vantrel::SystemRandomBytes) != 0 ||
        vantrel::BuildPrivateKey(p, q, kCreation, kExpiry, &low) != 0 ||
        low.n.BitLength() != 1023 || !Write(path, "Key whose modulus is below 2^1023", low)) {
        return false;
    }
    return true;
}

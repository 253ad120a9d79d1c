/*
 * Ties the random pool's seed to library start and stop, and keeps one process-wide path behind a
 * mutex.
 */
#include "security/crypto/CryptoLibrary.h"

#include <mutex>

#include "security/crypto/RandomPool.h"

namespace vantrel {
namespace {

std::mutex g_pathLock;
std::string g_revocationListPath;

}  // namespace

Result InitCryptoLibrary() {
    LoadRandomSeed();
    return 0;
}

Result TermCryptoLibrary() {
    SaveRandomSeed();
    return 0;
}

std::string RevocationListPath() {
    std::lock_guard<std::mutex> guard(g_pathLock);
    // The copy is made before the guard releases the lock.
    return g_revocationListPath;
}

void SetRevocationListPath(std::string path) {
    std::lock_guard<std::mutex> guard(g_pathLock);
    g_revocationListPath = std::move(path);
}

}  // namespace vantrel

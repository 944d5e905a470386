// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Md5Context.h"

#include <openssl/evp.h>

namespace {

// Fetching the algorithm once saves a provider lookup per file.
const EVP_MD* Md5Algorithm() {
    // Fetched once on first use, with the initialization of a function-local static being
    // thread-safe, and shared by every context.
    static EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md5;
}

} // namespace

TMd5Context::TMd5Context() : FCtx(EVP_MD_CTX_new()) {
    Reset();
}

TMd5Context::~TMd5Context() {
    EVP_MD_CTX_free(FCtx);
}

void TMd5Context::Reset() {
    // Final leaves the context needing this call before it is fed again; the same allocation is
    // reused.
    EVP_DigestInit_ex2(FCtx, Md5Algorithm(), nullptr);
}

void TMd5Context::Update(const void* data, std::size_t size) {
    if (size)
        EVP_DigestUpdate(FCtx, data, size);
}

TMd5Digest TMd5Context::Final() {
    std::array<std::uint8_t, 16> bytes{};
    unsigned int length = 0;
    // A failed finish or an unexpected length gives an empty digest, which reads as no digest.
    if (EVP_DigestFinal_ex(FCtx, bytes.data(), &length) != 1 || length != bytes.size())
        return {};
    return TMd5Digest(bytes);
}

void TMd5Context::CopyFrom(const TMd5Context& other) {
    // Copies the running state, so a second file can carry on from a shared prefix.
    EVP_MD_CTX_copy_ex(FCtx, other.FCtx);
}

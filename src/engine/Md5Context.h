// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Md5Digest.h"

#include <cstddef>

struct evp_md_ctx_st;

/// An incremental MD5 (RFC 1321) computation on OpenSSL's EVP interface. Copyable in state:
/// two files that agree up to some point can share the work up to there.
class TMd5Context final {
public:
    TMd5Context();
    ~TMd5Context();
    TMd5Context(const TMd5Context&) = delete;
    TMd5Context& operator=(const TMd5Context&) = delete;

    void Reset();
    void Update(const void* data, std::size_t size);
    /// The digest of everything fed since the last Reset; the context must be Reset after.
    TMd5Digest Final();
    void CopyFrom(const TMd5Context& other);

private:
    evp_md_ctx_st* FCtx;
};

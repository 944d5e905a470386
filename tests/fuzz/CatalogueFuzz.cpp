// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the catalogue reader: any bytes must be refused with a reason or read
// without crashing, hanging or holding more than the catalogue's files; a catalogue read is
// sound in what it answers.
#include "engine/Catalogue.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TCatalogue catalogue;
    std::string error;
    if (!TCatalogue::Read(in, catalogue, error)) {
        Require(!error.empty());
        return 0;
    }
    // Equal contents are held once; no digest is ever held without a size.
    Require(catalogue.Content()->Count() <= catalogue.Files());
    Require(!catalogue.Content()->Holds(0, TMd5Digest()));
    return 0;
}

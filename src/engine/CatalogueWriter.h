// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

/// Writes a catalogue (see TCatalogue for the format) of files whose whole digests were
/// computed, one file a line, so that a catalogue of a large tree is streamed out rather
/// than built in memory. A file without a digest (it could not be read) is left out: a
/// catalogue never claims content it did not read.
class TCatalogueWriter final {
public:
    TCatalogueWriter(std::ostream& out, const std::vector<std::string>& folders);
    void Add(const TDuplicateFile& file);
    /// Ends the document; call once, after the last Add.
    void Finish();

    std::uint64_t Written() const { return FWritten; }
    std::uint64_t LeftOut() const { return FLeftOut; }

private:
    std::ostream& FOut;
    std::uint64_t FWritten = 0;
    std::uint64_t FLeftOut = 0;
};

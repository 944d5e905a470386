// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

/// Phase codes carried by the progress messages. The values are fixed.
enum TSearchPhase : int {
    spBeginCountFiles = 1,
    spEndCountFiles = 2,
    spBeginHash = 3,
    spHashFile = 4,
    spEndHash = 5,
    spBeginCountResult = 6,
    spEndCountResult = 7,
    spCountFiles = 8,
    spStart = 9,
    spFinish = 10,
    /// Bytes of whole contents read since the last such message, in Bytes.
    spHashBytes = 11,
};

/// One progress message: a phase and either a count or a text (spHashFile: the full path).
/// Bytes is the candidates' total size on spEndCountFiles; on spHashFile the file's size when
/// it is done at once (a part read, a stored digest, no possible twin), 0 when its whole
/// content is still to be read; on spHashBytes the bytes of whole contents read meanwhile.
/// The Bytes of spHashFile and spHashBytes add up to the total of spEndCountFiles, so a
/// receiver can tell how much of the data is still to be read; 0 elsewhere.
struct TSearchMessage {
    TSearchPhase Phase;
    std::int64_t Value = 0;
    std::string Text;
    std::int64_t Bytes = 0;
};

/// Receives the progress of a search. A complete run posts 9, 1, 8 once per folder, 2,
/// then in the digest modes 3, 4 once per candidate, 5, and in every mode 6, 7, 10. Between
/// 3 and 5, 11 comes as whole contents are read, before or after the 4 of their files.
///
/// Threading: PostSearchProgress is called from the search's threads, one call at a time,
/// in the order above. It must return at once: the search never waits for its receiver,
/// so a receiver that shows progress coalesces on its own side. The message, and so its
/// text, belongs to the receiver.
class TSearchProgressReceiver {
public:
    virtual ~TSearchProgressReceiver() = default;
    virtual void PostSearchProgress(TSearchMessage message) = 0;
};

#include "engine/SearchHolper.h"

// Placeholder while the worker is written.
TSearchHolper::TSearchHolper() = default;
TSearchHolper::~TSearchHolper() = default;
std::uint32_t TSearchHolper::FindDuplicateFiles(TSearchProgressReceiver*, TDuplicateType,
                                                const TStringList&, const TStringList&,
                                                const TStringList&, const TStringList&,
                                                std::int64_t, std::int64_t) {
    return 1;
}
void TSearchHolper::Stop() {}
bool TSearchHolper::IsRunning() const { return false; }
void TSearchHolper::WaitForSearch() {}
TSearchHolper& SearchHolper() {
    static TSearchHolper holder;
    return holder;
}

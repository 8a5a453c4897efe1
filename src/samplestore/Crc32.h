#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, start 0xFFFFFFFF, result inverted).
#include <cstddef>
#include <cstdint>

class TCrc32 {
public:
    void Update(const void* aData, size_t aCount) noexcept;
    uint32_t Value() const noexcept { return ~state; }

private:
    uint32_t state = 0xFFFFFFFFu;
};

#pragma once
// The zip archive's CRC-32 (the zlib polynomial, same start and end values as zlib's crc32):
// Crc32(Crc32(0, a), b) == Crc32(0, a + b).
#include <cstddef>
#include <cstdint>

namespace engine {

// Carry-less multiplication where the processor has it, else the table.
uint32_t Crc32(uint32_t crc, const void* data, size_t size);
// The table version alone, so that the fast path can be checked against it.
uint32_t Crc32Portable(uint32_t crc, const void* data, size_t size);

}  // namespace engine

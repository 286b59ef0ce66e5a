/*
 * Reads and writes big-endian values in a byte array at one shared position, pos_. Writes go
 * through writeRaw(), which grows the array as needed, while integer reads go through readBE(),
 * which checks the remaining length first. Reading back what was just written therefore needs the
 * position moved first.
 */
#include "netengine/ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace netengine {

void ByteBuffer::writeRaw(const uint8_t* p, size_t n) {
    size_t end = static_cast<size_t>(pos_) + n;
    if (static_cast<size_t>(pos_) == data_.size()) {
        // Appending: copy once instead of zero-filling first.
        data_.insert(data_.end(), p, p + n);
        pos_ = static_cast<int64_t>(end);
        return;
    }
    // Overwrites in place and grows only for the part that sticks out: 4 bytes at position 8 of a
    // 10-byte array make it 12 long.
    if (end > data_.size()) data_.resize(end);
    if (n) std::memcpy(data_.data() + pos_, p, n);
    pos_ = static_cast<int64_t>(end);
}

// n must not exceed 8, the size of tmp. For n = 2, 0x1234 is stored as 12 34.
void ByteBuffer::writeBE(uint64_t v, int n) {
    uint8_t tmp[8];
    for (int i = 0; i < n; ++i) tmp[i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
    writeRaw(tmp, static_cast<size_t>(n));
}

// A negative n is refused separately, as it would pass the comparison with the remaining size.
void ByteBuffer::need(int64_t n) const {
    if (n < 0 || remainSize() < n)
        throw std::out_of_range("ByteBuffer: need " + std::to_string(n) + " bytes, " +
                                std::to_string(remainSize()) + " remain");
}

uint64_t ByteBuffer::readBE(int n) {
    need(n);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | data_[static_cast<size_t>(pos_ + i)];
    pos_ += n;
    return v;
}

void ByteBuffer::writeByte(uint8_t value) { writeRaw(&value, 1); }
void ByteBuffer::writeShort(int16_t value) { writeBE(static_cast<uint16_t>(value), 2); }
void ByteBuffer::writeInt(int32_t value) { writeBE(static_cast<uint32_t>(value), 4); }
void ByteBuffer::writeLong(int64_t value) { writeBE(static_cast<uint64_t>(value), 8); }
void ByteBuffer::writeBytes(const Bytes& data) { writeRaw(data.data(), data.size()); }

void ByteBuffer::writeBytes(const Bytes& data, int64_t offset, int64_t size) {
    if (offset < 0 || size < 0 || offset + size > static_cast<int64_t>(data.size()))
        throw std::out_of_range("ByteBuffer.writeBytes: range outside the array");
    writeRaw(data.data() + offset, static_cast<size_t>(size));
}

uint8_t ByteBuffer::readByte() { return static_cast<uint8_t>(readBE(1)); }
int16_t ByteBuffer::readShort() { return static_cast<int16_t>(readBE(2)); }
int32_t ByteBuffer::readInt() { return static_cast<int32_t>(readBE(4)); }
int64_t ByteBuffer::readLong() { return static_cast<int64_t>(readBE(8)); }

// Lenient, unlike the overload below: asking for 10 bytes with 4 left returns 4, and a negative
// size returns none.
Bytes ByteBuffer::readBytes(int64_t size) {
    int64_t n = std::clamp<int64_t>(size, 0, std::max<int64_t>(remainSize(), 0));
    Bytes out(data_.begin() + pos_, data_.begin() + pos_ + n);
    pos_ += n;
    return out;
}

// Both ranges are checked before the copy, so a failed call leaves the target and the position
// unchanged.
void ByteBuffer::readBytes(Bytes& data, int64_t offset, int64_t size) {
    need(size);
    if (offset < 0 || offset + size > static_cast<int64_t>(data.size()))
        throw std::out_of_range("ByteBuffer.readBytes: target range outside the array");
    if (size) std::memcpy(data.data() + offset, data_.data() + pos_, static_cast<size_t>(size));
    pos_ += size;
}

Bytes ByteBuffer::remainData() const {
    if (pos_ >= capacity()) return {};
    return Bytes(data_.begin() + pos_, data_.end());
}

// Copies only the unread part and places the position behind it, so further writes append.
ByteBuffer ByteBuffer::clone() const {
    ByteBuffer copy(remainData());
    copy.pos_ = copy.capacity();
    return copy;
}

}  // namespace netengine

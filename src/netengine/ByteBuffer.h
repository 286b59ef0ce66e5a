#pragma once
// Big-endian growable buffer with one position shared by reads and writes.
#include <cstdint>
#include <utility>

#include "netengine/Bytes.h"

namespace netengine {

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(const Bytes& data) : data_(data) {}

    void writeByte(uint8_t value);
    void writeShort(int16_t value);
    void writeInt(int32_t value);
    void writeLong(int64_t value);
    void writeBytes(const Bytes& data);
    void writeBytes(const Bytes& data, int64_t offset, int64_t size);

    // Fail with std::out_of_range when fewer bytes remain.
    uint8_t readByte();
    int16_t readShort();
    int32_t readInt();
    int64_t readLong();
    // At most `size` bytes: fewer when the data ends first.
    Bytes readBytes(int64_t size);
    // Exactly `size` bytes into `data` at `offset`.
    void readBytes(Bytes& data, int64_t offset, int64_t size);

    Bytes remainData() const;
    Bytes toArray() const { return data_; }
    // Moves the bytes out, leaving the buffer empty (saves a copy of large bodies).
    Bytes takeArray() {
        pos_ = 0;
        return std::move(data_);
    }
    void reserve(size_t n) { data_.reserve(n); }
    int64_t remainSize() const { return static_cast<int64_t>(data_.size()) - pos_; }
    int64_t capacity() const { return static_cast<int64_t>(data_.size()); }
    int64_t position() const { return pos_; }
    void flip() { pos_ = 0; }
    ByteBuffer clone() const;

private:
    void writeRaw(const uint8_t* p, size_t n);
    void need(int64_t n) const;
    uint64_t readBE(int n);
    void writeBE(uint64_t v, int n);

    Bytes data_;
    int64_t pos_ = 0;
};

}  // namespace netengine

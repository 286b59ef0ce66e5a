#pragma once
// The zip archive under a bundle. Stored and deflated entries are read straight from the file
// at their data offset: stored ones copied, deflated ones inflated whole by libdeflate (about
// 1.6x zlib's inflate), and both checked against their CRC while the bytes are still in cache;
// libzip's per-read layers cost several times that. Entries and archives using zip features
// this reader leaves out (zip64, encryption, other methods) go through libzip, opened on first
// use from the same open file.
//
// No entry is trusted beyond the archive's real sizes: its compressed bytes must lie in the
// file, and its size may not exceed what deflate can make of them, so one damaged directory
// field fails that read instead of making room for gigabytes.
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct zip zip_t;
struct libdeflate_decompressor;

namespace engine {

class BundleArchive {
public:
    // Deflate cannot expand beyond about 1032:1; a size above this many times the compressed
    // size is a damaged field.
    static constexpr uint64_t kMaxRatio = 1032;

    ~BundleArchive();
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;

    // A missing file's reason starts "Cannot open file"; a damaged archive's "Not a valid
    // bundle file". Every offset and size of the directory is checked against the file.
    static std::unique_ptr<BundleArchive> Open(const std::string& path, std::string* error);

    size_t Count() const;
    // `hint`: the index where the entry is likely to be (bundles keep their index's order).
    std::optional<size_t> Locate(std::string_view name, size_t hint = SIZE_MAX) const;
    // The entry's name as the archive holds it; valid while the archive is open.
    std::string_view Name(size_t index) const;
    // The entry's bytes, checked against its CRC; a damaged entry fails only this read.
    bool Read(size_t index, std::vector<uint8_t>& out, std::string* error);

private:
    struct Entry {
        std::string_view name;  // into directory_
        uint16_t method = 0;
        uint16_t flags = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t headerOffset = 0;
        bool direct = false;  // stored or deflated, and plain: read without libzip
    };
    BundleArchive() = default;
    bool ParseDirectory(std::string* why, bool* unsupported);
    // The entry's data offset, after checking its local header against the directory.
    bool DataOffset(const Entry& e, uint64_t& offset, std::string* error);
    bool ReadDirect(const Entry& e, std::vector<uint8_t>& out, std::string* error);
    bool ReadThroughZip(size_t index, std::vector<uint8_t>& out, std::string* error);
    bool OpenZip(std::string* error);
    // Bytes [offset, offset + size) of the file, served from a small read-ahead window so that
    // neighbouring small entries cost one read between them.
    const uint8_t* Window(uint64_t offset, size_t size);
    bool ReadFully(uint64_t offset, void* into, size_t size);

    std::string path_;
    int fd_ = -1;
    uint64_t fileSize_ = 0;
    uint64_t directoryOffset_ = 0;  // entry data ends before it
    bool zipOnly_ = false;          // this reader cannot walk the directory: libzip does it all
    std::vector<uint8_t> directory_;  // the central directory; entry names point into it
    std::vector<Entry> entries_;
    std::pmr::monotonic_buffer_resource arena_;  // the name lookup's nodes
    std::pmr::unordered_map<std::string_view, uint32_t> byName_{&arena_};
    zip_t* zip_ = nullptr;
    bool zipFailed_ = false;
    std::string zipError_;
    libdeflate_decompressor* inflater_ = nullptr;
    std::vector<uint8_t> compressed_;  // reused between deflated reads
    std::vector<uint8_t> window_;
    uint64_t windowOffset_ = 0;
};

}  // namespace engine

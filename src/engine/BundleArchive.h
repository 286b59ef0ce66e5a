#pragma once
// The zip archive under a bundle. Stored (uncompressed) entries are read straight from the
// file at their data offset, their CRC checked while the bytes are still in cache; libzip's
// per-read layers cost several times the copy. Deflated entries, and archives using zip
// features this reader leaves out (zip64, encryption), go through libzip, opened on first use
// from the same open file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct zip zip_t;

namespace engine {

class BundleArchive {
public:
    ~BundleArchive();
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;

    // A missing file's reason starts "Cannot open file"; a damaged archive's "Not a valid
    // bundle file". Every offset and size of the directory is checked against the file.
    static std::unique_ptr<BundleArchive> Open(const std::string& path, std::string* error);

    size_t Count() const;
    std::optional<size_t> Locate(const std::string& name) const;
    // The entry's bytes, checked against its CRC; a damaged entry fails only this read.
    bool Read(size_t index, std::vector<uint8_t>& out, std::string* error);

private:
    struct Entry {
        std::string name;
        uint16_t method = 0;
        uint16_t flags = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t headerOffset = 0;
        bool direct = false;  // stored and plain: read without libzip
    };
    BundleArchive() = default;
    bool ParseDirectory(std::string* why, bool* unsupported);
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
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> byName_;
    zip_t* zip_ = nullptr;
    bool zipFailed_ = false;
    std::string zipError_;
    std::vector<uint8_t> window_;
    uint64_t windowOffset_ = 0;
};

}  // namespace engine

/*
 * Reads the entries of a zip archive by index, from one file kept open for the archive's life.
 * Open parses the central directory into entries_ and byName_; on a feature it does not handle it
 * drops both and leaves the whole archive to libzip. Read then picks a path: direct entries have
 * their local header checked and are copied or inflated here, others go through a libzip handle
 * opened when first needed. The read-ahead window, the inflater and the compressed buffer are
 * shared by reads without a lock, so one archive must not be read from two threads at once.
 */
#include "engine/BundleArchive.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/Crc32.h"

namespace engine {
namespace {

constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr uint32_t kCentralHeaderSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kMaxComment = 0xffff;
constexpr size_t kWindowSize = 32 * 1024;
// Large entries are read in pieces that stay in the processor's cache for their CRC.
constexpr size_t kChunk = 256 * 1024;
// The compressed bytes of one large entry are not kept after its read.
constexpr size_t kKeepCompressed = 4 * 1024 * 1024;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The message can live inside ze, so it is copied before zip_error_fini releases it.
std::string ZipErrorText(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return text;
}

std::string Claim(uint64_t size, uint64_t compressed) {
    return "it claims " + std::to_string(size) + " bytes from " + std::to_string(compressed) + " compressed";
}

// Reads an entry through libzip, on to the end where libzip tests the checksum.
bool ReadThroughLibzip(zip_t* z, zip_uint64_t index, uint64_t fileSize, std::vector<uint8_t>& out,
                       std::string* error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
        if (error) *error = std::string("cannot stat entry: ") + zip_strerror(z);
        return false;
    }
    // Both sizes come from the archive, so they are bounded before out is resized: 100 compressed
    // bytes allow at most 103200. The max() lets an entry with 0 compressed bytes pass with a size
    // of 0, where a product of 0 would also forbid the small sizes.
    if (st.comp_size > fileSize || st.size > std::max<uint64_t>(st.comp_size, 1) * BundleArchive::kMaxRatio) {
        if (error)
            *error = "entry " + std::string(st.name ? st.name : "?") + " is damaged: " +
                     (st.comp_size > fileSize ? "its data lies outside the file" : Claim(st.size, st.comp_size));
        return false;
    }
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f) {
        if (error) *error = std::string("cannot open entry: ") + zip_strerror(z);
        return false;
    }
    out.resize(size_t(st.size));
    zip_int64_t got = st.size ? zip_fread(f, out.data(), st.size) : 0;
    uint8_t extra;
    // Asks for one byte past the stated size. 0 means the data ended there with its checksum in
    // order, 1 that the entry is longer than the directory says, and -1 an error. After a short
    // first read tail stays 0, and the comparison of got with the size fails the entry.
    zip_int64_t tail = got == zip_int64_t(st.size) ? zip_fread(f, &extra, 1) : 0;
    std::string why = got < 0 || tail < 0 ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (got != zip_int64_t(st.size) || tail != 0) {
        if (error) *error = "entry " + std::string(st.name ? st.name : "?") + " is damaged" + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

}  // namespace

BundleArchive::~BundleArchive() {
    // zip_discard closes the duplicate descriptor that OpenZip gave to libzip, so fd_ still has to
    // be closed on its own.
    if (inflater_) libdeflate_free_decompressor(inflater_);
    if (zip_) zip_discard(zip_);
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<BundleArchive> BundleArchive::Open(const std::string& path, std::string* error) {
    std::unique_ptr<BundleArchive> a(new BundleArchive());
    a->path_ = path;
    a->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (a->fd_ < 0) {
        if (error) *error = "Cannot open file " + path + ": " + (errno == ENOENT ? "no such file" : std::strerror(errno));
        return nullptr;
    }
    struct stat st;
    if (::fstat(a->fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = "Cannot open file " + path + ": not a regular file";
        return nullptr;
    }
    a->fileSize_ = uint64_t(st.st_size);
    std::string why;
    bool unsupported = false;
    if (a->ParseDirectory(&why, &unsupported)) return a;
    if (!unsupported) {
        if (error) *error = "Not a valid bundle file " + path + ": " + why;
        return nullptr;
    }
    // ParseDirectory may have stopped halfway. Entries left behind would let Locate answer a hint
    // with an index of this reader, while zipOnly_ makes Read take it as one of libzip's.
    a->entries_.clear();
    a->byName_.clear();
    a->zipOnly_ = true;
    if (!a->OpenZip(&why)) {
        if (error) *error = "Not a valid bundle file " + path + ": " + why;
        return nullptr;
    }
    return a;
}

// pread may deliver less than asked, hence the loop. It takes its own offset and leaves the file
// position alone, which the descriptor duplicated for libzip shares with fd_.
bool BundleArchive::ReadFully(uint64_t offset, void* into, size_t size) {
    auto* p = static_cast<uint8_t*>(into);
    while (size > 0) {
        ssize_t n = ::pread(fd_, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // an error, or the file shrank under us
        p += n;
        offset += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

// The pointer holds only until the next call, which may refill the buffer. Null means the range is
// larger than the window, lies outside the file or could not be read.
const uint8_t* BundleArchive::Window(uint64_t offset, size_t size) {
    // Offset is tested first, so fileSize_ - offset cannot wrap, and no sum of the two unchecked
    // values is formed.
    if (size > kWindowSize || offset > fileSize_ || size > fileSize_ - offset) return nullptr;
    // A window that starts at 1000 and holds 32768 bytes serves 50 bytes at 1100 without a read:
    // 100 + 50 fits, and the result points 100 bytes in.
    if (!window_.empty() && offset >= windowOffset_ && offset - windowOffset_ + size <= window_.size())
        return window_.data() + (offset - windowOffset_);
    window_.resize(size_t(std::min<uint64_t>(kWindowSize, fileSize_ - offset)));
    windowOffset_ = offset;
    if (!ReadFully(offset, window_.data(), window_.size())) {
        window_.clear();
        return nullptr;
    }
    return window_.data();
}

// Fails in two ways: bad() means a damaged archive and ends Open with an error, while other() also
// sets unsupported, which sends Open on to libzip.
bool BundleArchive::ParseDirectory(std::string* why, bool* unsupported) {
    auto bad = [&](std::string text) {
        *why = std::move(text);
        return false;
    };
    auto other = [&](std::string text) {
        *unsupported = true;
        return bad(std::move(text));
    };
    if (fileSize_ < kEndSize) return bad("too short for a zip archive");
    // The end record sits behind an optional comment; most archives have none, so a short
    // tail is tried before the longest one.
    std::vector<uint8_t> tail;
    size_t end = SIZE_MAX;
    for (size_t want : {size_t(1024), kEndSize + kMaxComment}) {
        tail.resize(size_t(std::min<uint64_t>(fileSize_, want)));
        if (!ReadFully(fileSize_ - tail.size(), tail.data(), tail.size())) return bad("cannot read the file");
        // Searches from the back and takes the first signature whose comment also fits in the
        // tail, which rules out many chance matches. The decrement inside the condition lets the
        // unsigned i reach 0 and still stop; a 1024-byte tail starts at 1024 - 22 = 1002.
        for (size_t i = tail.size() - kEndSize + 1; i-- > 0;)
            if (Le32(&tail[i]) == kEndSig && i + kEndSize + Le16(&tail[i + 20]) <= tail.size()) {
                end = i;
                break;
            }
        if (end != SIZE_MAX || tail.size() == fileSize_) break;
    }
    if (end == SIZE_MAX) return bad("no end of central directory; the file is truncated or not a zip archive");
    const uint8_t* e = &tail[end];
    // Turns the place in the tail into one in the file: in a 5000-byte file with a 1024-byte tail,
    // 1002 becomes 4978.
    uint64_t endOffset = fileSize_ - tail.size() + end;
    uint16_t count = Le16(e + 10);
    uint32_t dirSize = Le32(e + 12), dirOffset = Le32(e + 16);
    // The zip64 locator is 20 bytes long and stands right before the end record. A field of all
    // ones says that the real value is in the zip64 record, so this test has to come before the
    // bounds check, which would call such an archive damaged.
    if ((end >= 20 && Le32(&tail[end - 20]) == kZip64LocatorSig) || count == 0xffff || dirSize == 0xffffffff ||
        dirOffset == 0xffffffff)
        return other("zip64 archive");
    if (Le16(e + 4) != 0 || Le16(e + 6) != 0 || Le16(e + 8) != count) return other("split archive");
    // Added in 64 bits, because two 32-bit fields can wrap to a small sum that would pass.
    if (uint64_t(dirOffset) + dirSize > endOffset) return bad("the central directory lies outside the file");
    directoryOffset_ = dirOffset;

    // After this resize the buffer must stay where it is: the names in entries_ and the keys of
    // byName_ are views into it.
    directory_.resize(dirSize);
    std::vector<uint8_t>& dir = directory_;
    if (!ReadFully(dirOffset, dir.data(), dir.size())) return bad("cannot read the central directory");
    entries_.reserve(count);
    byName_.reserve(count);
    size_t p = 0;
    for (uint16_t k = 0; k < count; ++k) {
        // p moves on only after the lengths of an entry were checked against what remains, so it
        // never passes dir.size() and the subtraction cannot wrap.
        if (dir.size() - p < kCentralHeaderSize || Le32(&dir[p]) != kCentralHeaderSig)
            return bad("the central directory is damaged");
        const uint8_t* h = &dir[p];
        size_t nameLen = Le16(h + 28), extraLen = Le16(h + 30), commentLen = Le16(h + 32);
        if (dir.size() - p - kCentralHeaderSize < nameLen + extraLen + commentLen)
            return bad("the central directory is damaged");
        Entry en;
        en.name = std::string_view(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLen);
        en.flags = Le16(h + 8);
        en.method = Le16(h + 10);
        en.crc = Le32(h + 16);
        en.compressedSize = Le32(h + 20);
        en.size = Le32(h + 24);
        en.headerOffset = Le32(h + 42);
        if (en.compressedSize == 0xffffffff || en.size == 0xffffffff || en.headerOffset == 0xffffffff)
            return other("zip64 entry");
        // libzip reads such names as CP 437 and hands them out converted.
        bool utf8 = en.flags & (1u << 11);
        if (!utf8 && std::any_of(en.name.begin(), en.name.end(), [](char c) { return c & 0x80; }))
            return other("legacy name encoding");
        auto name = [&] { return std::string(en.name); };
        // A first bound from the directory alone, summed in 64 bits. The local header may carry a
        // different extra field, so DataOffset tests again with the real data offset.
        if (en.headerOffset + kLocalHeaderSize + nameLen + en.compressedSize > dirOffset)
            return bad("entry " + name() + " lies outside the file");
        if (en.method == ZIP_CM_STORE && en.compressedSize != en.size)
            return bad("stored entry " + name() + " has two sizes");
        // Bit 0 of the flags marks an encrypted entry, which is left to libzip.
        en.direct = (en.method == ZIP_CM_STORE || en.method == ZIP_CM_DEFLATE) && !(en.flags & 1);
        // The stored number is the position the entry is about to take, so this must run before
        // the push_back.
        if (!byName_.emplace(en.name, uint32_t(entries_.size())).second)
            return bad("entry " + name() + " appears twice");
        entries_.push_back(std::move(en));
        p += kCentralHeaderSize + nameLen + extraLen + commentLen;
    }
    return true;
}

bool BundleArchive::OpenZip(std::string* error) {
    if (zip_) return true;
    // A failed open is remembered, and later reads report the same reason without trying again.
    if (zipFailed_) {
        if (error) *error = zipError_;
        return false;
    }
    // From the file already open: a cache entry replaced meanwhile must not mix in.
    int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    // Stands as the reason when the descriptor cannot be duplicated and zip_fdopen is not called.
    int code = ZIP_ER_OPEN;
    if (fd >= 0) zip_ = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!zip_) {
        // libzip takes over the descriptor only when zip_fdopen succeeds.
        if (fd >= 0) ::close(fd);
        zipFailed_ = true;
        zipError_ = ZipErrorText(code);
        if (error) *error = zipError_;
        return false;
    }
    return true;
}

size_t BundleArchive::Count() const {
    if (zipOnly_) return size_t(std::max<zip_int64_t>(0, zip_get_num_entries(zip_, 0)));
    return entries_.size();
}

std::optional<size_t> BundleArchive::Locate(std::string_view name, size_t hint) const {
    // The hint is confirmed by name, so a wrong one costs a comparison and the normal lookup
    // follows. The default, SIZE_MAX, fails the bounds test.
    if (hint < entries_.size() && entries_[hint].name == name) return hint;
    if (zipOnly_) {
        zip_int64_t i = zip_name_locate(zip_, std::string(name).c_str(), 0);
        return i < 0 ? std::nullopt : std::optional<size_t>(size_t(i));
    }
    auto it = byName_.find(name);
    return it == byName_.end() ? std::nullopt : std::optional<size_t>(it->second);
}

std::string_view BundleArchive::Name(size_t index) const {
    if (zipOnly_) {
        const char* n = zip_get_name(zip_, zip_uint64_t(index), 0);
        return n ? std::string_view(n) : std::string_view();
    }
    return index < entries_.size() ? entries_[index].name : std::string_view();
}

// An index out of range also takes the libzip path, where it is reported as an error.
bool BundleArchive::Read(size_t index, std::vector<uint8_t>& out, std::string* error) {
    if (!zipOnly_ && index < entries_.size() && entries_[index].direct) return ReadDirect(entries_[index], out, error);
    return ReadThroughZip(index, out, error);
}

bool BundleArchive::ReadThroughZip(size_t index, std::vector<uint8_t>& out, std::string* error) {
    std::string why;
    if (!OpenZip(&why)) {
        if (error) *error = "cannot open the archive: " + why;
        return false;
    }
    if (zipOnly_) return ReadThroughLibzip(zip_, index, fileSize_, out, error);
    if (index >= entries_.size()) {
        if (error) *error = "no entry " + std::to_string(index);
        return false;
    }
    const std::string name(entries_[index].name);
    // Positions in entries_ are not assumed to be libzip's, so the entry is found again by name,
    // compared as raw bytes.
    zip_int64_t zi = zip_name_locate(zip_, name.c_str(), ZIP_FL_ENC_RAW);
    if (zi < 0) {
        if (error) *error = "entry " + name + " is damaged: libzip does not find it";
        return false;
    }
    return ReadThroughLibzip(zip_, zip_uint64_t(zi), fileSize_, out, error);
}

bool BundleArchive::DataOffset(const Entry& e, uint64_t& offset, std::string* error) {
    auto damaged = [&](const char* why) {
        if (error) *error = "entry " + std::string(e.name) + " is damaged: " + why;
        return false;
    };
    const uint8_t* h = Window(e.headerOffset, kLocalHeaderSize + e.name.size());
    if (!h) return damaged("its local header lies outside the file");
    if (Le32(h) != kLocalHeaderSig || Le16(h + 8) != e.method || Le16(h + 26) != e.name.size() ||
        std::memcmp(h + kLocalHeaderSize, e.name.data(), e.name.size()) != 0)
        return damaged("its local header does not match the directory");
    // The length of the extra field is read from the local header, since it may differ from the
    // directory's. A header at 100 with a 5-byte name and 9 extra bytes puts the data at 100 + 30
    // + 5 + 9 = 144.
    offset = e.headerOffset + kLocalHeaderSize + e.name.size() + Le16(h + 28);
    if (offset + e.compressedSize > directoryOffset_) return damaged("its data runs past the end");
    return true;
}

// When this returns false, out may already hold partial or wrong bytes, so the result must be
// tested before they are used.
bool BundleArchive::ReadDirect(const Entry& e, std::vector<uint8_t>& out, std::string* error) {
    auto damaged = [&](const std::string& why) {
        if (error) *error = "entry " + std::string(e.name) + " is damaged: " + why;
        return false;
    };
    uint64_t dataOffset = 0;
    if (!DataOffset(e, dataOffset, error)) return false;
    uint32_t crc = 0;
    if (e.method == ZIP_CM_STORE) {
        out.resize(size_t(e.size));
        // DataOffset has just loaded the window from the local header on, so a small entry's data
        // is often in it already and needs no further read.
        if (e.size <= kWindowSize) {
            const uint8_t* d = Window(dataOffset, size_t(e.size));
            if (!d) return damaged("cannot read its data");
            // For an empty entry out.data() may be null, which memcpy must not be given even for 0
            // bytes.
            if (e.size) std::memcpy(out.data(), d, size_t(e.size));
            crc = Crc32(0, out.data(), out.size());
        } else {
            // Each piece continues the CRC of the one before, which gives the same value as one
            // pass over the whole: 700 KiB goes as 256, 256 and 188.
            for (size_t done = 0; done < out.size();) {
                size_t n = std::min(kChunk, out.size() - done);
                if (!ReadFully(dataOffset + done, out.data() + done, n)) return damaged("cannot read its data");
                crc = Crc32(crc, out.data() + done, n);
                done += n;
            }
        }
    } else {
        // Checked before making room for the result.
        if (e.size > std::max<uint64_t>(e.compressedSize, 1) * kMaxRatio) return damaged(Claim(e.size, e.compressedSize));
        const size_t n = size_t(e.compressedSize);
        // Up to 32 KiB is inflated straight from the window; anything larger, or a failed window
        // read, goes through compressed_.
        const uint8_t* in = n <= kWindowSize ? Window(dataOffset, n) : nullptr;
        if (!in) {
            compressed_.resize(n);
            if (!ReadFully(dataOffset, compressed_.data(), n)) return damaged("cannot read its data");
            in = compressed_.data();
        }
        // Made for the first deflated entry and kept for later ones until the destructor frees it.
        if (!inflater_ && !(inflater_ = libdeflate_alloc_decompressor())) return damaged("no memory to inflate it");
        out.resize(size_t(e.size));
        size_t got = 0;
        libdeflate_result r = libdeflate_deflate_decompress(inflater_, in, n, out.data(), out.size(), &got);
        // Must come after the inflating, because in may point into this buffer.
        if (compressed_.capacity() > kKeepCompressed) compressed_ = {};
        if (r == LIBDEFLATE_INSUFFICIENT_SPACE) return damaged("it inflates to more than " + std::to_string(e.size) + " bytes");
        if (r != LIBDEFLATE_SUCCESS) return damaged("its compressed data is corrupt");
        // More output was ruled out above, so a difference here means that the data ended early.
        if (got != e.size)
            return damaged("it inflates to " + std::to_string(got) + " bytes, not " + std::to_string(e.size));
        crc = Crc32(0, out.data(), out.size());
    }
    if (crc != e.crc) return damaged("CRC error");
    return true;
}

}  // namespace engine

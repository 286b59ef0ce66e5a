// Writes the fuzz targets' seed corpora from what the build packs, so that no binary corpus is
// kept in the source tree:
//     fuzz_seeds --out DIR [--bundles DIR]... [--assets-hash FILE]... [--json FILE]...
//                [--server-root DIR]...
// Every packed bundle seeds the bundle files; each of its assets, by kind, the asset and JSON
// targets; the assetsHash tables the table reader; the local server's version replies for each
// packed root that holds both groups the reply reader; TCP frames and cache URLs are written
// here from the protocol's byte layout.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/BundleArchive.h"
#include "engine/Hash128.h"
#include "engine/Png.h"
#include "localserver/LocalServer.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The output folder, with one subfolder per corpus, and a record of what this run wrote to each.
// The SeedFrom and Seed functions below add to the same object, so one corpus, such as
// bundle_assets, can be filled from several of them.
class Corpora {
public:
    explicit Corpora(fs::path root) : root_(std::move(root)) {}
    // One seed, named by its content so that equal seeds are written once.
    void Put(const std::string& corpus, const Bytes& bytes) {
        fs::path dir = root_ / corpus;
        // A corpus has no entry in made_ until its first seed, so its folder is emptied once per
        // run and later seeds add to it. The folder of a corpus that gets no seed keeps its old
        // files. A failed removal is ignored, but a folder that cannot be created throws.
        if (!made_.count(corpus)) {
            std::error_code ec;
            fs::remove_all(dir, ec);
            fs::create_directories(dir);
        }
        std::string name = engine::Hash128::Of(bytes.data(), bytes.size()).ToString();
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // This entry also marks the folder as emptied; without it the next Put would delete the
        // seed just written. The set ignores a repeated name, so main's counts are of distinct
        // seeds.
        made_[corpus].insert(name);
    }
    void Put(const std::string& corpus, const std::string& text) { Put(corpus, Bytes(text.begin(), text.end())); }
    const std::map<std::string, std::set<std::string>>& Made() const { return made_; }

private:
    fs::path root_;
    std::map<std::string, std::set<std::string>> made_;
};

// False means the file could not be opened; an empty file gives true and no bytes. The old content
// of out is replaced, so callers can reuse one buffer.
bool ReadFile(const fs::path& p, Bytes& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The number becomes the first byte of a bundle_assets seed. SeedMedia and main write the same
// numbers as literals, so a change here must be made there too. A type not listed gets 0, the same
// as TextAsset.
uint8_t KindOf(const std::string& type) {
    static const std::map<std::string, uint8_t> kinds{{"TextAsset", 0}, {"GameObject", 1},  {"Scene", 2},
                                                      {"AudioClip", 3}, {"Texture2D", 4}, {"AssetBundleManifest", 5}};
    auto it = kinds.find(type);
    return it == kinds.end() ? 0 : it->second;
}

Bytes WithKind(uint8_t kind, const Bytes& bytes) {
    // The braces make a vector holding the one byte kind; parentheses would make kind zero bytes
    // instead.
    Bytes out{kind};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Each asset of a packed bundle, read through its index.
void SeedFromBundle(Corpora& c, const fs::path& file) {
    Bytes whole;
    if (!ReadFile(file, whole)) return;
    // Stored before the file is opened as an archive, so a file that is no bundle still seeds
    // bundle_file and cache_names.
    c.Put("bundle_file", whole);
    c.Put("cache_names", "file://" + fs::absolute(file).string());
    c.Put("cache_names", "http://127.0.0.1:8080/b/" + file.filename().string() + "?v=3#top");
    std::string error;
    auto archive = engine::BundleArchive::Open(file.string(), &error);
    if (!archive) return;
    auto index = archive->Locate(engine::kBundleIndexEntry);
    Bytes bytes;
    if (!index || !archive->Read(*index, bytes, &error)) return;
    // From here j holds its own copy of the index, which lets the loop below read each asset into
    // the same buffer. With exceptions off, malformed JSON comes back as a discarded value.
    auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.contains("assets") || !j["assets"].is_array()) return;
    for (const auto& a : j["assets"]) {
        std::string path = a.value("path", std::string());
        std::string type = a.value("type", std::string());
        // An asset that the archive lacks or cannot read is skipped, and the ones after it are
        // still tried.
        auto at = archive->Locate(path);
        if (!at || !archive->Read(*at, bytes, &error)) continue;
        c.Put("bundle_assets", WithKind(KindOf(type), bytes));
        // These go in without a kind byte, because the templates and manifest targets parse their
        // whole input as JSON.
        if (type == "GameObject" || type == "Scene") c.Put("templates", bytes);
        if (type == "AssetBundleManifest") c.Put("manifest", bytes);
    }
}

// Big-endian, highest byte first: the value 5 at width 2 gives 0, 5. Bytes of v above the width
// are dropped, and width may be at most 8.
void PutBE(Bytes& out, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// A frame by the protocol's layout: length, type, user id, message index, payload.
Bytes Frame(uint8_t type, int64_t userId, int32_t msgIdx, const Bytes& payload) {
    // The body is built first because the length in front counts it, without the four length bytes
    // themselves. With an empty payload the body is 1 + 8 + 4 = 13 bytes and the frame 17.
    Bytes body{type};
    PutBE(body, uint64_t(userId), 8);
    PutBE(body, uint32_t(msgIdx), 4);
    body.insert(body.end(), payload.begin(), payload.end());
    Bytes frame;
    PutBE(frame, body.size(), 4);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void SeedFrames(Corpora& c) {
    // One length byte, the op-code, then the message, which has no length and runs to the end.
    // "move" gives 4 and its letters; an empty op-code gives a single 0 before the message. One
    // byte limits the op-code to 255 characters.
    auto opAndMessage = [](const std::string& op, const std::string& msg) {
        Bytes p{uint8_t(op.size())};
        p.insert(p.end(), op.begin(), op.end());
        p.insert(p.end(), msg.begin(), msg.end());
        return p;
    };
    Bytes publish;
    PutBE(publish, 42, 8);
    PutBE(publish, 5, 2);
    for (uint8_t b : Text("chat1hello")) publish.push_back(b);
    Bytes room;
    PutBE(room, 7, 4);
    PutBE(room, 42, 4);
    PutBE(room, 43, 4);
    for (uint8_t b : opAndMessage("move", "{\"x\":1}")) room.push_back(b);
    Bytes pingPong;
    PutBE(pingPong, 3, 8);
    // This value does not fit in 32 bits, hence the ull suffix and the eight bytes.
    PutBE(pingPong, 1700000000000ull, 8);
    std::vector<Bytes> frames{
        Frame(0, 0, 0, Text("logon-data")),         Frame(1, 42, 0, Text("welcome")),
        Frame(2, 42, 0, {}),                        Frame(3, 42, 0, {}),
        Frame(16, 42, 1, opAndMessage("getHero", "{\"id\":1}")),
        Frame(16, 42, 2, opAndMessage("", "no op-code")),
        Frame(17, 42, 1, Text("{\"ok\":true}")),    Frame(32, 42, 0, Text("chat")),
        Frame(33, 42, 0, publish),                  Frame(34, 42, 0, Text("chat")),
        Frame(48, 42, 3, room),                     Frame(64, 42, 0, pingPong),
        Frame(65, 42, 0, pingPong),
    };
    // All the frames back to back make one more seed, in which only the length fields show where a
    // frame ends.
    Bytes stream;
    for (const auto& f : frames) {
        c.Put("frames", f);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    c.Put("frames", stream);
}

// A small PNG and a small WAV, so that the image and sound decoders start from valid files.
void SeedMedia(Corpora& c) {
    engine::Image image(2, 2);
    // The cast keeps the low byte, so index 7 gives 259, stored as 3, and the pixel bytes vary.
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = uint8_t(i * 37);
    auto png = engine::Png::Encode(image);
    if (!png.empty()) {
        c.Put("bundle_assets", WithKind(4, png));
        c.Put("bundle_assets", WithKind(4 | fuzzsupport::kStoredFlag, png));
    }
    Bytes wav = Text("RIFF");
    // WAV numbers are little-endian, the reverse of PutBE: 1000 at width 2 gives 232, 3. It
    // appends to wav, so the calls below must stay in file order.
    auto le = [&](uint32_t v, int width) {
        for (int i = 0; i < width; ++i) wav.push_back(uint8_t(v >> (8 * i)));
    };
    // Read as signed 16-bit sound these are 0, 1000, -1 and -32768, so the lowest possible sample
    // is included.
    const uint16_t samples[] = {0, 1000, 65535, 32768};
    // The size of all that follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the
    // data header and 8 for the samples, 44 in all.
    le(36 + sizeof samples, 4);
    for (uint8_t b : Text("WAVEfmt ")) wav.push_back(b);
    // The size of the format chunk's six fields below: 2 + 2 + 4 + 4 + 2 + 2.
    le(16, 4);
    le(1, 2);         // PCM
    le(1, 2);         // mono
    // The rates must agree: 8000 samples of one 2-byte channel make the 16000 bytes on the next
    // line.
    le(8000, 4);      // samples a second
    le(16000, 4);     // bytes a second
    le(2, 2);         // block
    le(16, 2);        // bits
    for (uint8_t b : Text("data")) wav.push_back(b);
    le(sizeof samples, 4);
    for (uint16_t s : samples) le(s, 2);
    c.Put("bundle_assets", WithKind(3, wav));
    // Spliced into the next two seeds as their texture reference. The path goes in unescaped, so
    // it must hold no character that JSON would need escaped.
    const std::string fixed = std::string("{\"bundle\": \"fuzz\", \"asset\": \"") + fuzzsupport::kFixedPicturePath + "\"}";
    // KindOf has no type for kinds 6 to 8, so packed bundles never supply them and these
    // handwritten seeds do.
    c.Put("bundle_assets", WithKind(6, Text("{\"shader\": \"Unlit/Texture\", \"name\": \"glow\", \"renderQueue\": 3000, "
                                           "\"floats\": {\"_Glow\": 0.5}, \"colors\": {\"_Color\": [1, 0, 0, 1]}, "
                                           "\"vectors\": {\"_Wave\": [1, 2, 3, 4]}, \"textures\": {\"_MainTex\": " + fixed + "}}")));
    c.Put("bundle_assets", WithKind(7, Text("{\"texture\": " + fixed + ", \"rect\": [0, 0, 1, 2], \"pivot\": [0.5, 0], "
                                           "\"pixelsPerUnit\": 50}")));
    c.Put("bundle_assets", WithKind(8, Text("{\"keys\": [{\"time\": 0, \"value\": 0, \"inTangent\": 0, \"outTangent\": 1}, "
                                           "{\"time\": 1, \"value\": 2, \"inTangent\": 1, \"outTangent\": 0}]}")));
}

// The reply the local server gives for a packed root, and the same reply with each branch of the
// client's check taken: maintenance, blocked, a special server, a forced update, game servers.
void SeedReplies(Corpora& c, const fs::path& root) {
    localserver::Options o;
    o.root = root.string();
    localserver::LocalServer server(o);
    nlohmann::ordered_json reply;
    try {
        // When no reply can be made, this root is reported and skipped; the other seeds are still
        // written and the exit code stays 0.
        reply = server.MakeReply("http://127.0.0.1:8080/");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: no version reply for %s: %s\n", o.root.c_str(), e.what());
        return;
    }
    c.Put("version_reply", reply.dump());
    // The same reply with indentation: its bytes differ, so it gets its own name and is a second
    // seed.
    c.Put("version_reply", reply.dump(2));
    // Each call starts from a fresh copy of the reply, so a variant differs from it in one field
    // and the changes never add up.
    auto with = [&](const char* key, nlohmann::ordered_json value) {
        nlohmann::ordered_json r = reply;
        r["rstInfo"][key] = std::move(value);
        c.Put("version_reply", r.dump());
    };
    with("serverCode", 0);
    with("serverCode", -1);
    with("serverUrl", "http://127.0.0.1:8081/special/");
    with("serverInfos", nlohmann::ordered_json::array({{{"serverId", 3}, {"packageId", "p"}, {"serverHost", "127.0.0.1"},
                                                        {"serverPort", 9000}, {"defaultServer", true}, {"serverState", 1},
                                                        {"stateInfo", ""}, {"serverName", "S3"}, {"serverTag", 2}}}));
    // Two fields change together here, which the one-key helper above cannot do.
    nlohmann::ordered_json force = reply;
    force["rstInfo"]["forceUpdate"] = true;
    force["rstInfo"]["urls"] = {"https://store.example/app"};
    c.Put("version_reply", force.dump());
    nlohmann::ordered_json bare = reply;
    bare.erase("rstInfo");
    c.Put("version_reply", bare.dump());
}

int Usage() {
    std::fprintf(stderr, "usage: fuzz_seeds --out DIR [--bundles DIR]... [--assets-hash FILE]... [--json FILE]... "
                         "[--server-root DIR]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path out;
    std::vector<fs::path> bundleDirs, hashFiles, jsonFiles, serverRoots;
    // Options come in pairs of name and value. A repeated --out replaces the earlier one, while
    // the other options collect their values.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--out") out = argv[i + 1];
        else if (a == "--bundles") bundleDirs.emplace_back(argv[i + 1]);
        else if (a == "--assets-hash") hashFiles.emplace_back(argv[i + 1]);
        else if (a == "--json") jsonFiles.emplace_back(argv[i + 1]);
        else if (a == "--server-root") serverRoots.emplace_back(argv[i + 1]);
        else return Usage();
    }
    // Each option has a value only when argc is odd, counting the program name. A lone "--out"
    // gives argc 2: the loop never runs and this test rejects it. No seed has been written by this
    // point.
    if (out.empty() || argc % 2 == 0) return Usage();
    Corpora c(out);
    for (const auto& dir : bundleDirs) {
        // With the error code, a folder that cannot be opened yields no entries instead of
        // throwing. Subfolders are not searched.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file()) SeedFromBundle(c, e.path());
    }
    Bytes bytes;
    for (const auto& f : hashFiles)
        if (ReadFile(f, bytes)) c.Put("assets_hash", bytes);
    for (const auto& f : jsonFiles)
        if (ReadFile(f, bytes)) {
            c.Put("templates", bytes);
            // A .json file directly inside a folder named Scenes is a scene, kind 2, and any other
            // is an object, kind 1: Scenes/Start.json gives 2, Resources/Start.json gives 1.
            c.Put("bundle_assets", WithKind(f.extension() == ".json" && f.parent_path().filename() == "Scenes" ? 2 : 1, bytes));
        }
    for (const auto& root : serverRoots) SeedReplies(c, root);
    // These two need no input files, so even a run with only --out writes frame and media seeds.
    SeedFrames(c);
    SeedMedia(c);
    // A text table by its layout: three header lines, then key,text lines ending in CR LF.
    c.Put("text_tables", std::string("text_english_base\r\nkey,text\r\nstring,string\r\n"
                                     "hello,Hello\r\nwelcome,Welcome, {0}!\r\nempty,\r\n,no key\r\nlast,no line end"));
    for (const auto& [corpus, names] : c.Made())
        std::printf("fuzz_seeds: %zu seeds for %s\n", names.size(), corpus.c_str());
    return 0;
}

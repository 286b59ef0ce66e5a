#pragma once
// Byte helpers shared by the channel, the HTTP client and Lua.
//
// Texts are UTF-8 on the host side; on the wire they are ISO-8859-1, one byte per character.
#include <cstdint>
#include <string>

// glibc defines the byte-order helpers as macros, which would rewrite the members below.
#include <netinet/in.h>
#undef ntohs
#undef ntohl
#undef htons
#undef htonl

#include "netengine/Bytes.h"

namespace netengine {

class BinUtils {
public:
    static constexpr std::string_view ScriptName = "NetEngine.BinUtils";
    static constexpr const char* Encoding = "iso-8859-1";

    BinUtils() = default;

    // Characters above U+00FF become '?'; a byte that is not valid UTF-8 passes as itself.
    static Bytes toBytes(const std::string& message);
    static std::string fromBytes(const Bytes& data);

    static int16_t ntohs(int16_t value);
    static int32_t ntohi(int32_t value);
    static int64_t ntohl(int64_t value);
    static int16_t htons(int16_t value);
    static int32_t htoni(int32_t value);
    static int64_t htonl(int64_t value);

    static Bytes toByteArray(int32_t intValue);
    static int64_t toLongValue(const Bytes& intBytes, int32_t offset);
    static int32_t toIntValue(const Bytes& intBytes, int32_t offset);
    static int32_t toIntValue(const Bytes& intBytes);

    static std::string getSimpleHex(const Bytes& ba);
    static std::string getHex(const Bytes& ba);
    static std::string getHex(const Bytes& ba, int32_t offset, int32_t length);

    static int64_t UnixTimeNow();

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.StaticMethod("toBytes", &BinUtils::toBytes);
        v.StaticMethod("fromBytes", &BinUtils::fromBytes);
        v.StaticMethod("ntohs", &BinUtils::ntohs);
        v.StaticMethod("ntohi", &BinUtils::ntohi);
        v.StaticMethod("ntohl", &BinUtils::ntohl);
        v.StaticMethod("htons", &BinUtils::htons);
        v.StaticMethod("htoni", &BinUtils::htoni);
        v.StaticMethod("htonl", &BinUtils::htonl);
        v.StaticMethod("toByteArray", &BinUtils::toByteArray);
        v.StaticMethod("toLongValue", &BinUtils::toLongValue);
        v.StaticMethod("toIntValue", static_cast<int32_t (*)(const Bytes&, int32_t)>(&BinUtils::toIntValue));
        v.StaticMethod("toIntValue", static_cast<int32_t (*)(const Bytes&)>(&BinUtils::toIntValue));
        v.StaticMethod("getSimpleHex", &BinUtils::getSimpleHex);
        v.StaticMethod("getHex", static_cast<std::string (*)(const Bytes&)>(&BinUtils::getHex));
        v.StaticMethod("getHex", static_cast<std::string (*)(const Bytes&, int32_t, int32_t)>(&BinUtils::getHex));
        v.StaticMethod("UnixTimeNow", &BinUtils::UnixTimeNow);
    }

private:
    static uint8_t getPrintByte(uint8_t b) { return readable(b) ? b : 0x2E; }
    static bool readable(uint8_t b) { return b >= 0x20 && b <= 0x7E; }
};

}  // namespace netengine

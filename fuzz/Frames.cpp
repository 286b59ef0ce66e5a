// A received TCP stream: frames of a 4-byte big-endian length and a body, each body decoded by
// MessageFactory, then printed and encoded again as the channel's log and resend paths do.
#include <stdexcept>

#include "netengine/BinUtils.h"
#include "netengine/Messages.h"

namespace {
// The largest body the channel's reader accepts.
constexpr int32_t kMaxBody = 3 * 1024 * 1024 - 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace netengine;
    size_t p = 0;
    while (size - p >= 4) {
        int32_t length = BinUtils::toIntValue(Bytes(data + p, data + p + 4));
        p += 4;
        if (length < 0 || length > kMaxBody || size_t(length) > size - p) break;
        Bytes body(data + p, data + p + length);
        p += size_t(length);
        try {
            auto msg = MessageFactory::fromBytes(body);
            msg->ToString();
            Bytes frame;
            msg->appendFrame(frame);
            msg->toBytes();
        } catch (const std::exception&) {
            // a malformed body: the channel's reader logs it and ends the connection
        }
    }
    return 0;
}

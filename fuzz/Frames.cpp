// A received TCP stream: frames of a 4-byte big-endian length and a body, each body decoded by
// MessageFactory, then printed and encoded again as the channel's log and resend paths do.
#include <stdexcept>

#include "netengine/BinUtils.h"
#include "netengine/ChannelMainWorker.h"
#include "netengine/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace netengine;
    size_t p = 0;
    while (size - p >= 4) {
        int32_t length = BinUtils::toIntValue(Bytes(data + p, data + p + 4));
        p += 4;
        // The channel's reader ends the connection on these, as on a short body.
        if (length < 0 || length >= ChannelMainWorker::RECV_BUFFER_SIZE || size_t(length) > size - p) break;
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

/*
 * Checks the wire format from both ends: messages are encoded and compared with bytes written out
 * by hand, then decoded through MessageFactory and cast back to their own type. A body is one type
 * byte, an eight-byte userId, a four-byte msgIdx and a payload whose layout depends on the type;
 * appendFrame puts bodies with their lengths into a shared buffer. Later tests pin down the cursor
 * rules of ByteBuffer and the number, text and hex helpers of BinUtils.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "netengine/BinUtils.h"
#include "netengine/ByteBuffer.h"
#include "netengine/Messages.h"

using namespace netengine;
using nettest::B;

TEST(Wire, RequestEncodesToTheDocumentedBytes) {
    Request r;
    r.userId = 42;
    r.msgIdx = 7;
    r.opCode = B("abc");
    r.message = Bytes{1, 2};
    Bytes body = r.toBytes();
    // Numbers are big-endian. The op code has a one-byte length, while the message has none and
    // runs to the end: 1 + 8 + 4 + 1 + 3 + 2 = 19 bytes, the 0x13 expected below.
    Bytes expected = {0x10, 0, 0, 0, 0, 0, 0, 0, 0x2A, 0, 0, 0, 7, 3, 'a', 'b', 'c', 1, 2};
    EXPECT_EQ(body, expected);
    // The test never sets opCodeLength; encoding fills it in from opCode.
    EXPECT_EQ(r.opCodeLength, 3);
    EXPECT_EQ(BinUtils::toByteArray(static_cast<int32_t>(body.size())), (Bytes{0, 0, 0, 0x13}));
}

TEST(Wire, StructuredMessagesRoundTripThroughTheFactory) {
    Publish p;
    p.userId = 5;
    p.senderID = -9;
    p.topic = B("news");
    p.message = B("hello");
    auto back = MessageFactory::fromBytes(p.toBytes());  // held: the casts below refer into it
    // A cast to a reference throws std::bad_cast if the factory built another type, so it also
    // checks the type.
    auto& q = dynamic_cast<Publish&>(*back);
    EXPECT_EQ(q.senderID, -9);
    EXPECT_EQ(q.topicLength, 4);
    EXPECT_EQ(*q.topic, B("news"));
    EXPECT_EQ(*q.message, B("hello"));

    RoomMsg m;
    m.roomID = 1;
    m.senderID = 2;
    m.receiverID = -3;
    m.opCode = Bytes{1};
    m.message = B("x");
    auto rb = MessageFactory::fromBytes(m.toBytes());
    auto& rm = dynamic_cast<RoomMsg&>(*rb);
    EXPECT_EQ(rm.roomID, 1);
    EXPECT_EQ(rm.receiverID, -3);
    EXPECT_EQ(*rm.opCode, Bytes{1});
    EXPECT_EQ(*rm.message, B("x"));

    Pong pong;
    pong.sequence = 3;
    // Too big for 32 bits, so a timestamp cut to an int would show up here.
    pong.timestamp = 1234567890123;
    Bytes pb = pong.toBytes();
    pb.push_back(0xEE);  // trailing bytes are ignored
    auto pm = MessageFactory::fromBytes(pb);
    auto& pp = dynamic_cast<Pong&>(*pm);
    EXPECT_EQ(pp.sequence, 3);
    EXPECT_EQ(pp.timestamp, 1234567890123);
}

TEST(Wire, EmptyRequestAndShortOpCode) {
    Request r;
    r.opCode = Bytes{};
    r.message = Bytes{};
    Bytes body = r.toBytes();
    // 13 header bytes plus the op-code length byte, which is zero at index 13.
    ASSERT_EQ(body.size(), 14u);
    EXPECT_EQ(body[13], 0);
    auto dm = MessageFactory::fromBytes(body);
    auto& d = dynamic_cast<Request&>(*dm);
    // A zero length decodes to an absent op code, whereas an empty message is present but empty.
    // Readers must test opCode before dereferencing it.
    EXPECT_FALSE(d.opCode.has_value());
    EXPECT_TRUE(d.message->empty());

    // The length byte promises 5 op-code bytes but only 2 remain.
    Bytes shortOp = nettest::Body(16, 0, 1, Bytes{5, 'a', 'b'});
    auto sm = MessageFactory::fromBytes(shortOp);
    auto& s = dynamic_cast<Request&>(*sm);
    // The op code is cut to the two bytes left instead of being rejected, so nothing remains for
    // the message.
    EXPECT_EQ(*s.opCode, B("ab"));
    EXPECT_TRUE(s.message->empty());
}

TEST(Wire, HeaderOnlyBodies) {
    struct Case {
        uint8_t type;
        bool decodes;
    };
    // Types marked false throw on a bare 13-byte header. Type 33, for example, still needs a
    // sender and a topic length.
    const Case cases[] = {{0, true},   {1, true},   {2, true},   {3, true},   {17, true},  {32, true},
                          {16, false}, {48, false}, {33, false}, {64, false}, {65, false}, {34, false},
                          {99, false}, {255, false}};
    for (const auto& c : cases) {
        Bytes body = nettest::Body(c.type, 1, 2, {});
        if (c.decodes) {
            auto m = MessageFactory::fromBytes(body);
            EXPECT_EQ(static_cast<int>(m->msgType), c.type);
            EXPECT_TRUE(m->payload->empty()) << int(c.type);
        } else {
            EXPECT_ANY_THROW(MessageFactory::fromBytes(body)) << int(c.type);
        }
    }
    // Type 17 decodes with a full header, as shown above, so here it is the length that fails.
    EXPECT_ANY_THROW(MessageFactory::fromBytes(Bytes{17, 0, 0}));
    EXPECT_ANY_THROW(MessageFactory::fromBytes(Bytes{}));
    // A negative topic length.
    Bytes neg = nettest::Body(33, 0, 0, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    // After the eight sender bytes, 0xFF 0xFF is a signed 16-bit -1, which must be refused before
    // it is used as a size.
    EXPECT_ANY_THROW(MessageFactory::fromBytes(neg));
}

TEST(Wire, EncodingWithoutArraysFails) {
    Request r;
    // Each message gets one of its two arrays. An unset array is an error, while an empty one
    // encodes.
    r.message = Bytes{};
    EXPECT_ANY_THROW(r.toBytes());
    Publish p;
    p.topic = B("t");
    EXPECT_ANY_THROW(p.toBytes());
}

TEST(Wire, FramesAppendToOneBufferWithTheirLengths) {
    Publish p;
    p.userId = 5;
    p.msgIdx = 0;
    p.senderID = 6;
    p.topic = B("t");
    p.message = B("hi");
    RoomMsg m;
    m.userId = 1;
    m.msgIdx = 2;
    m.roomID = 3;
    m.senderID = 4;
    m.receiverID = -1;
    m.opCode = B("o");
    m.message = Bytes{9};
    Ping ping;
    ping.sequence = 1;
    ping.timestamp = 2;

    Bytes out{0xEE};  // what is already there stays in front
    p.appendFrame(out);
    m.appendFrame(out);
    ping.appendFrame(out);
    // Eight bytes of sender, a two-byte topic length, the topic, then the message up to the end.
    Bytes pubPayload = {0, 0, 0, 0, 0, 0, 0, 6, 0, 1, 't', 'h', 'i'};
    // Three four-byte ids, with -1 as four 0xFF bytes, then a one-byte op-code length, the op code
    // and the message.
    Bytes roomPayload = {0, 0, 0, 3, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'o', 9};
    Bytes pingPayload = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};
    Bytes expected{0xEE};
    nettest::Append(expected, nettest::WithLength(nettest::Body(33, 5, 0, pubPayload)));
    nettest::Append(expected, nettest::WithLength(nettest::Body(48, 1, 2, roomPayload)));
    nettest::Append(expected, nettest::WithLength(nettest::Body(64, 0, 0, pingPayload)));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(p.topicLength, 1);

    // A message that cannot be encoded leaves the buffer as it was.
    Request bad;
    bad.message = Bytes{1};
    Bytes before = out;
    // Leftovers of a failed frame would shift the frames appended after it, so a failure must add
    // nothing.
    EXPECT_ANY_THROW(bad.appendFrame(out));
    EXPECT_EQ(out, before);
}

TEST(Wire, ToStringNamesTheType) {
    Response r;
    r.userId = 42;
    r.msgIdx = 7;
    EXPECT_EQ(r.ToString(), "Type:Response, userId:42, index:7");
}

TEST(ByteBufferTest, PositionReadsWritesAndClone) {
    ByteBuffer b;
    b.writeInt(0x01020304);
    b.writeShort(-2);
    b.writeLong(-1);
    b.writeByte(0x7F);
    // 4 + 2 + 8 + 1 bytes written.
    EXPECT_EQ(b.position(), 15);
    EXPECT_EQ(b.capacity(), 15);
    b.flip();
    EXPECT_EQ(b.readInt(), 0x01020304);
    EXPECT_EQ(b.readShort(), -2);
    EXPECT_EQ(b.readLong(), -1);
    // Writing mid-buffer overwrites and extends.
    b.flip();
    b.writeByte(0xAA);
    EXPECT_EQ(b.capacity(), 15);
    EXPECT_EQ(b.toArray()[0], 0xAA);
    b.flip();
    b.readBytes(14);
    EXPECT_EQ(b.remainSize(), 1);
    // This form returns what is left when asked for too much; readByte and the form with a
    // destination throw instead.
    EXPECT_EQ(b.readBytes(10), Bytes{0x7F});
    EXPECT_THROW(b.readByte(), std::out_of_range);
    Bytes dst(3);
    b.flip();
    EXPECT_THROW(b.readBytes(dst, 0, 30), std::out_of_range);

    ByteBuffer src(Bytes{1, 2, 3, 4});
    src.readByte();
    ByteBuffer c = src.clone();
    // The clone holds the unread bytes only, with its position at the end, so it needs a flip
    // before reading.
    EXPECT_EQ(c.remainSize(), 0);
    c.flip();
    EXPECT_EQ(c.readBytes(10), (Bytes{2, 3, 4}));
}

TEST(BinUtilsTest, IntegersAndLatin1) {
    EXPECT_EQ(BinUtils::toIntValue(Bytes{0, 0, 1, 2}), 258);
    // A longer array is read from its last four bytes: 1 * 256 + 2 = 258.
    EXPECT_EQ(BinUtils::toIntValue(Bytes{9, 9, 0, 0, 1, 2}), 258);
    EXPECT_EQ(BinUtils::toByteArray(258), (Bytes{0, 0, 1, 2}));
    // Starts at index 1, so the leading 0xFF is skipped and the next eight bytes give 256.
    EXPECT_EQ(BinUtils::toLongValue(Bytes{0xFF, 0, 0, 0, 0, 0, 0, 1, 0}, 1), 256);
    EXPECT_THROW(BinUtils::toIntValue(Bytes{1, 2, 3}), std::out_of_range);
    EXPECT_THROW(BinUtils::toLongValue(Bytes{1, 2, 3}, 0), std::out_of_range);
    EXPECT_EQ(BinUtils::htoni(0x01020304), 0x04030201);
    EXPECT_EQ(BinUtils::ntohs(BinUtils::htons(-300)), -300);
    EXPECT_EQ(BinUtils::ntohl(BinUtils::htonl(-5)), -5);

    // "é" and "ÿ" are one byte each; a character beyond U+00FF is not representable.
    EXPECT_EQ(BinUtils::toBytes("a\xC3\xA9\xC3\xBF"), (Bytes{'a', 0xE9, 0xFF}));
    // Three UTF-8 bytes become a single '?', so this direction loses the character.
    EXPECT_EQ(BinUtils::toBytes("\xE2\x82\xAC"), Bytes{'?'});
    EXPECT_EQ(BinUtils::fromBytes(Bytes{'a', 0xE9, 0xFF}), "a\xC3\xA9\xC3\xBF");
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(BinUtils::toBytes(BinUtils::fromBytes(all)), all);
}

TEST(BinUtilsTest, HexDumps) {
    EXPECT_EQ(BinUtils::getSimpleHex(Bytes{0x0A, 0xFF}), " 0a ff");
    EXPECT_EQ(BinUtils::getSimpleHex(Bytes{}), "");
    // Padding is three columns for each missing byte plus five: 13 * 3 + 5 = 44. The same sum
    // gives 50 for one byte and 47 for two below.
    EXPECT_EQ(BinUtils::getHex(B("abc")), "\n[0000]  61 62 63" + std::string(44, ' ') + "abc");

    Bytes sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(static_cast<uint8_t>(i == 0 ? 'A' : i));
    std::string dump = BinUtils::getHex(sixteen);
    std::string line = "[0000]  41 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f     A....... ........ \n";
    // After exactly sixteen bytes the dump ends with a newline and 49 spaces (16 * 3 + 1), without
    // a new offset label.
    EXPECT_EQ(dump, "\n" + line + std::string(49, ' '));

    Bytes seventeen = sixteen;
    seventeen.push_back('z');
    EXPECT_EQ(BinUtils::getHex(seventeen), "\n" + line + "[0010]  7a" + std::string(3 * 15 + 1 + 4, ' ') + "z");
    // The label counts from the start of the chosen range, so it stays 0000 although the range
    // begins at index 1.
    EXPECT_EQ(BinUtils::getHex(B("xabc"), 1, 2), "\n[0000]  61 62" + std::string(47, ' ') + "ab");
    EXPECT_THROW(BinUtils::getHex(B("ab"), 1, 5), std::out_of_range);
}

TEST(BinUtilsTest, UnixTimeNowIsMilliseconds) {
    int64_t t = BinUtils::UnixTimeNow();
    // Milliseconds have thirteen digits here; seconds would fall below the lower bound and
    // microseconds above the upper one.
    EXPECT_GT(t, 1600000000000LL);
    EXPECT_LT(t, 4102444800000LL);
}

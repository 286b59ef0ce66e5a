/*
 * Runs one channel's connection from address lookup to shutdown. run looks up the host, connects,
 * logs on, starts a writer, then reads frames and hands them to dispatch until the connection
 * ends, after which it connects again; a failed logon or too many errors end the thread. Other
 * threads come in through send, cancel and stop, the timer thread through resend and
 * stopAfterFailedRequest. send takes writerLock before tables->lock, while the timer calls in with
 * tables->lock already held, so code reached from the timer must not take writerLock.
 */
#include "netengine/ChannelMainWorker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>

#include "netengine/BinUtils.h"
#include "netengine/CallbackTimer.h"
#include "netengine/ChannelWriter.h"
#include "netengine/LogUtils.h"
#include "netengine/TcpChannelImpl.h"

namespace netengine {

// Both are in milliseconds: the pause after a failed lookup or connect, and the longest a send
// waits for room in the writer's queue.
std::atomic<int> ChannelMainWorker::delayPeriod{3000};
std::atomic<int> ChannelMainWorker::sendWaitMs{2000};

namespace {

ILogger& logger() { return ClassLogger<ChannelMainWorker>(); }

// Thrown by Receive when its time is up, which sets a slow peer apart from a closed connection,
// where Receive returns a short count. logon catches it as a std::exception.
class TimeoutError : public std::runtime_error {
public:
    TimeoutError() : std::runtime_error("Timeout.") {}
};

int64_t TickMs() {
    using namespace std::chrono;
    // The steady clock keeps time-outs right when the system time is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::mutex& ResolverLock() {
    // Allocated and never freed, so a worker still running while the process exits does not meet a
    // destroyed mutex; the resolver below is kept the same way.
    static auto* m = new std::mutex();
    return *m;
}
ChannelMainWorker::Resolver& ResolverOverride() {
    static auto* r = new ChannelMainWorker::Resolver();
    return *r;
}

// One frame off the stream: the 4-byte length, then that many bytes of body. Logon and read
// loop log the outcomes in their own words.
struct FrameRead {
    enum Status { Ok, ShortLength, TooBig, Negative, ShortBody } status = Ok;
    int32_t got = 0;  // bytes read of the length (ShortLength) or of the body (ShortBody)
    int32_t length = 0;
    Bytes body;
};

// `timeoutMs` bounds the whole frame; 0 waits for as long as the connection lasts.
FrameRead ReadFrame(Socket& s, Bytes& lenBuf, int32_t timeoutMs) {
    FrameRead f;
    int64_t deadline = TickMs() + timeoutMs;
    f.got = ChannelMainWorker::Receive(s, lenBuf, 0, 4, timeoutMs);
    if (f.got != 4) {
        f.status = FrameRead::ShortLength;
        return f;
    }
    f.length = BinUtils::toIntValue(lenBuf);
    // The length is checked before the body is allocated, so a bad prefix cannot ask for a huge
    // buffer. A length equal to RECV_BUFFER_SIZE is refused too.
    if (f.length >= ChannelMainWorker::RECV_BUFFER_SIZE) {
        f.status = FrameRead::TooBig;
        return f;
    }
    if (f.length < 0) {
        f.status = FrameRead::Negative;
        return f;
    }
    f.body.resize(static_cast<size_t>(f.length));
    // The body gets what the length left over: of 3000 ms with 2900 spent, 100 remain. The floor
    // of 1 matters because 0 would tell Receive to wait without limit.
    int32_t left = timeoutMs == 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(deadline - TickMs(), 1));
    f.got = ChannelMainWorker::Receive(s, f.body, 0, f.length, left);
    // A length of 0 is a valid frame: nothing is read, 0 is not less than 0, and the status stays
    // Ok with an empty body.
    if (f.got < f.length) f.status = FrameRead::ShortBody;
    return f;
}

}  // namespace

void ChannelMainWorker::SetResolver(Resolver resolver) {
    std::lock_guard lock(ResolverLock());
    ResolverOverride() = std::move(resolver);
}

// A time-out of 3 gives the logon 3000 ms, and 0 or a negative value gives 1000, while the timer
// receives the value as passed. The timer shares the request tables but starts with empty links: a
// shared_ptr to this object cannot be had inside its constructor, so setChannel and run fill them
// in later.
ChannelMainWorker::ChannelMainWorker(std::weak_ptr<TcpChannelImpl> ch, int timeout)
    : tables(std::make_shared<RequestTables>()),
      channel(std::move(ch)),
      // In ms it must fit the receive routine's 32 bits: past about 24 days it is cut there.
      logonTimeoutMs(static_cast<int32_t>(
          std::min<int64_t>(int64_t{std::max(timeout, 1)} * 1000, std::numeric_limits<int32_t>::max()))) {
    callbackTimer = std::make_shared<CallbackTimer>(tables, timeout, std::weak_ptr<IChannel>(), std::weak_ptr<ChannelMainWorker>());
}

ChannelMainWorker::~ChannelMainWorker() {
    callbackTimer->stop();
    closeSocket();
    if (auto w = currentWriter()) w->stop();
}

// host_ and port_ are copied so that the worker need not hold the channel to connect. lookup and
// connectOnce read them without channelLock_, so this has to be called before the thread runs. If
// the channel is already gone, the old host and port stay.
void ChannelMainWorker::setChannel(std::weak_ptr<TcpChannelImpl> c) {
    auto strong = c.lock();
    {
        std::lock_guard lock(channelLock_);
        channel = c;
        if (strong) {
            host_ = strong->host;
            port_ = strong->port;
        }
    }
    if (strong) callbackTimer->setChannel(std::weak_ptr<IChannel>(std::static_pointer_cast<IChannel>(strong)));
}

// ptrLock_ covers just the copy, and the returned reference keeps the writer alive if startWriter
// replaces it meanwhile. It is separate from writerLock so that resend can get at the writer with
// tables->lock held without a deadlock against send.
std::shared_ptr<ChannelWriter> ChannelMainWorker::currentWriter() {
    std::lock_guard lock(ptrLock_);
    return writer;
}

std::shared_ptr<Socket> ChannelMainWorker::currentSocket() {
    std::lock_guard lock(ptrLock_);
    return socket;
}

namespace {
// Errors stop here because the destructor must not throw and because the callers still have a
// writer to stop after the close.
void CloseLogged(const std::shared_ptr<Socket>& s) {
    if (!s) return;
    try {
        s->close();
    } catch (const std::exception& e) {
        logger().error("exception while close socket:{0}", e.what());
    }
}
}  // namespace

void ChannelMainWorker::closeSocket() { CloseLogged(currentSocket()); }

// ---------------------------------------------------------------------------------------------
// Thread body

// The channel is held only for the moment of each use: a worker must never keep alive the
// channel whose destruction is what stops it.
std::shared_ptr<TcpChannelImpl> ChannelMainWorker::chan() {
    std::lock_guard lock(channelLock_);
    return channel.lock();
}

void ChannelMainWorker::run() {
    if (!chan()) return;
    logger().debug("Channel worker is running.");
    callbackTimer->setMainWorker(std::static_pointer_cast<ChannelMainWorker>(shared_from_this()));
    callbackTimer->start();

    bool resolved = false;
    // The lookup is repeated until it succeeds once; later reconnects use the same address pool.
    // Each failure counts towards the error limit, which ends the thread when reached.
    while (!bStop.load()) {
        if (lookup()) {
            resolved = true;
            break;
        }
        if (!addError()) break;
        pause(delayPeriod.load());
    }

    while (resolved && !bStop.load()) {
        if (!connectLoop()) break;
        isConnected.store(true);
        // A refused or unanswered logon is final: the thread leaves the loop instead of trying
        // again, unlike a connection lost later on.
        if (!logon()) {
            addError();
            isConnected.store(false);
            break;
        }
        // Reset after the logon and not after the connect, so that connect failures add up until a
        // server has really accepted the channel.
        errCnt.store(0);
        logger().debug("connected, reset error count.");
        startWriter();
        deliverLogon();
        readLoop();
        endConnection();
        if (auto ch = chan()) CallLogged(logger(), "exception:{0}", ch->onClosed.get());
    }
    endConnection();

    logger().debug("ChannelMainWorker will quit:{0}, errCnt:{1}", bStop.load(), errCnt.load());
    // This is reached on a requested stop as well as after a failure, so onFailed is called in
    // both cases while the channel exists. With the channel gone, the worker has to stop its timer
    // and writer itself.
    if (auto ch = chan()) {
        CallLogged(logger(), "exception while call onFailed(): {0}", ch->onFailed.get());
        ch->stop();
    } else {
        stop();
    }
}

bool ChannelMainWorker::lookup() {
    Resolver override;
    {
        std::lock_guard lock(ResolverLock());
        // The resolver is copied so that it runs without the lock; a slow lookup then does not
        // block SetResolver or other workers.
        override = ResolverOverride();
    }
    std::vector<std::string> names = override ? override(host_) : std::vector<std::string>{host_};
    std::vector<sockaddr_storage> pool;
    for (const auto& name : names) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // A custom resolver must return numeric addresses. With this flag a host name is an error,
        // not a second lookup through the system.
        if (override) hints.ai_flags = AI_NUMERICHOST;
        addrinfo* res = nullptr;
        int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &res);
        // One bad name fails the whole lookup. addressPool is replaced only after all names have
        // passed, so a failure leaves it as it was.
        if (rc != 0 || !res) {
            logger().error("exception {0}", std::string(gai_strerror(rc)) + ": " + name);
            logger().warn("Lookup address failed!");
            return false;
        }
        for (auto* p = res; p; p = p->ai_next) {
            if (p->ai_family != AF_INET && p->ai_family != AF_INET6) continue;
            sockaddr_storage s{};
            std::memcpy(&s, p->ai_addr, p->ai_addrlen);
            pool.push_back(s);
        }
        ::freeaddrinfo(res);
    }
    if (pool.empty()) {
        logger().error("exception {0}", "no address for " + host_);
        logger().warn("Lookup address failed!");
        return false;
    }
    addressPool = std::move(pool);
    return true;
}

// Returns whether to go on. With a limit of 3, the first two errors return true and the third sets
// bStop and returns false; a limit of 0 means retry without end.
bool ChannelMainWorker::addError() {
    int32_t count = errCnt.fetch_add(1) + 1;
    int32_t max = MAX_ERR_CNT.load();
    if (max == 0) {
        logger().debug("ignore error count.");
        return true;
    }
    if (count >= max) {
        logger().error("too many errors:{0}, stopped！", count);
        bStop.store(true);
        return false;
    }
    logger().warn("error count increased to {0}", count);
    return true;
}

bool ChannelMainWorker::connectLoop() {
    for (;;) {
        if (bStop.load()) return false;
        if (connectOnce()) break;
        // A stop during the connect attempt is neither reported through onOpen nor counted as an
        // error.
        if (bStop.load()) return false;
        logger().error("Connect failed, wait for a while.");
        if (auto ch = chan()) CallLogged(logger(), "exception:{0}", ch->onOpen.get(), false);
        // At the limit addError has set bStop, so the next turn of the loop returns false without
        // another attempt.
        if (addError()) pause(delayPeriod.load());
        else logger().debug("error count is enough!");
    }
    OnOpen h;
    if (auto ch = chan()) h = ch->onOpen.get();
    switch (CallLogged(logger(), "exception:{0}", h, true)) {
        case Called::None: logger().warn("onOpen not found, ignore."); break;
        case Called::Failed: addError(); break;
        case Called::Done: break;
    }
    logger().info("connect return.");
    return true;
}

bool ChannelMainWorker::connectOnce() {
    try {
        if (addressPool.empty()) throw std::runtime_error("no address to connect to");
        // The index moves before each attempt, so retries go round the pool: with three addresses,
        // 2 is followed by 0. A reconnect therefore also begins with the next address.
        addressIndex = (addressIndex + 1) % addressPool.size();
        const auto& address = addressPool[addressIndex];
        auto s = Socket::Connect(address, port_, [this] { return bStop.load(); });
        if (!s) {
            logger().info("Can not connect to {0} :{1}", host_, port_);
            return false;
        }
        logger().debug("Connection has bee established!");
        // readLoop waits without a time-out, so keep-alive probes are what lets the system notice
        // a peer that vanished without closing.
        int one = 1;
        ::setsockopt(s->fd(), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        {
            std::lock_guard lock(ptrLock_);
            socket = s;
        }
        // A stop that raced the connect found no socket to close.
        if (bStop.load()) s->close();
        logger().info("Connected to {0}:{1}", host_, port_);
        return true;
    } catch (const std::exception& e) {
        logger().error("exception {0}", e.what());
        return false;
    }
}

// Writes straight to the socket, since the new connection has no writer yet: a 4-byte length, then
// the body. The reply is kept in logonReply_ for deliverLogon, and its user id is stored for send
// to put on later messages. Any exception, a time-out included, counts as a failed logon.
bool ChannelMainWorker::logon() {
    auto s = currentSocket();
    if (!s) return false;
    OptBytes logonData;
    if (auto ch = chan()) logonData = ch->getLogonData();
    else return false;
    try {
        LogonRequest req;
        req.userId = 0;
        req.msgIdx = 0;
        req.payload = logonData.value_or(Bytes{});
        Bytes body = req.toBytes();
        Bytes len = BinUtils::toByteArray(static_cast<int32_t>(body.size()));
        s->sendAll(len.data(), len.size());
        s->sendAll(body.data(), body.size());

        // A silent server must not hold the channel for ever: the whole reply gets one time-out.
        Bytes lenBuf(4);
        FrameRead f = ReadFrame(*s, lenBuf, logonTimeoutMs);
        switch (f.status) {
            case FrameRead::Ok: break;
            case FrameRead::ShortLength:
                logger().error("read package length failed for logon reply length. read:{0}", f.got);
                return false;
            case FrameRead::TooBig:
            case FrameRead::Negative:
                logger().error("message too big, length:{0}", f.length);
                return false;
            case FrameRead::ShortBody:
                logger().error("read package length failed for logon reply. read:{0},tragetLen:{1}", f.got, f.length);
                return false;
        }
        auto msg = MessageFactory::fromBytes(f.body);
        logger().debug("get logon response:{0}", msg->ToString());
        userId.store(msg->userId);
        auto ch = chan();
        if (!ch) return false;
        ch->setLogonResponse(msg->payload.value_or(Bytes{}));
        logonReply_ = msg;
        return true;
    } catch (const std::exception& e) {
        logger().error("exception:{0}", e.what());
        return false;
    }
}

// The logon handler hears of the logon only once the writer runs, so that a send it triggers
// is never refused as "not ready".
void ChannelMainWorker::deliverLogon() {
    // Moving the reply out empties logonReply_, so each logon is reported at most once.
    auto msg = std::move(logonReply_);
    auto ch = chan();
    if (!msg || !ch) return;
    if (CallLogged(logger(), "exception:{0}", ch->onLogon.get(), msg->userId, msg->payload.value_or(Bytes{})) ==
        Called::None)
        logger().warn("callback not registed, ignore {0}", msg->ToString());
}

void ChannelMainWorker::startWriter() {
    auto ch = chan();
    // Held until the writer has started, so a send on another thread sees either the old writer or
    // a running new one. ptrLock_ is taken inside it, never the other way round.
    std::lock_guard lock(writerLock);
    auto w = std::make_shared<ChannelWriter>(ch ? std::weak_ptr<IChannel>(ch) : std::weak_ptr<IChannel>());
    w->setSocket(currentSocket());
    std::shared_ptr<ChannelWriter> previous;
    {
        std::lock_guard plock(ptrLock_);
        previous = writer;
        writer = w;
    }
    if (previous) previous->stop();
    w->start(true);
    // A stop that ran before the writer was published could not reach it.
    if (bStop.load()) w->stop();
}

// The old socket is released before the next connect, and its writer with it.
void ChannelMainWorker::endConnection() {
    std::lock_guard lock(writerLock);
    isConnected.store(false);
    std::shared_ptr<Socket> s;
    std::shared_ptr<ChannelWriter> w;
    {
        std::lock_guard plock(ptrLock_);
        s = std::move(socket);
        socket.reset();
        w = writer;
    }
    CloseLogged(s);
    if (w) w->stop();
}

// Blocks in the socket read until data comes or the socket is closed, which is how stop and
// disconnect end it. An exception from decoding, or from a handler that dispatch calls directly,
// also ends the loop, and run then reconnects unless it was stopped.
void ChannelMainWorker::readLoop() {
    auto s = currentSocket();
    if (!s) return;
    try {
        Bytes lenBuf(4);
        while (!bStop.load()) {
            FrameRead f = ReadFrame(*s, lenBuf, 0);
            if (f.status == FrameRead::ShortLength) {
                logger().error("failed to read package length:{0}", f.got);
                break;
            }
            // The stream cannot be resumed after a refused length: the body is still unread, and
            // its first bytes would be taken for the next length.
            if (f.status == FrameRead::TooBig) {
                logger().error("message too big, length:{0}", f.length);
                logger().error("{0}", BinUtils::getHex(lenBuf));
                break;
            }
            if (f.status == FrameRead::Negative)
                throw std::runtime_error("negative frame length " + std::to_string(f.length));
            if (f.status == FrameRead::ShortBody) {
                logger().error("connection borken, break!");
                logger().error("can not read enougth data, connection failed!");
                break;
            }
            dispatch(MessageFactory::fromBytes(f.body));
        }
    } catch (const std::exception& e) {
        logger().error("exception:{0}", e.what());
    }
    logger().warn("Reading loop is broken!");
}

void ChannelMainWorker::dispatch(const std::shared_ptr<TMessage>& msg) {
    auto ch = chan();
    if (!ch) return;
    switch (msg->msgType) {
        case MessageType::LogoutRequest:
        case MessageType::LogoutReply:
            logger().warn("Not supported:{0}", msg->ToString());
            break;
        case MessageType::Request: {
            auto& req = static_cast<Request&>(*msg);
            auto h = ch->onRecv.get();
            if (!h) {
                logger().warn("callback not registed, ignore {0}", msg->ToString());
                break;
            }
            h(req.opCodeLength == 0 ? OptBytes() : req.opCode, req.payload.value_or(Bytes{}));
            // The answer carries the request's own index and no payload, and goes out after the
            // handler has returned. A request that finds no handler is not answered.
            auto answer = std::make_shared<Response>();
            answer->msgIdx = req.msgIdx;
            send(answer, OnResponse());
            break;
        }
        case MessageType::Response: {
            std::lock_guard lock(tables->lock);
            // The record goes first so that the timer stops resending, even if no callback is
            // found. A second answer to a resent request finds no callback and is just logged.
            tables->channelMessages.erase(msg->msgIdx);
            auto it = tables->reqCallbacks.find(msg->msgIdx);
            if (it != tables->reqCallbacks.end() && it->second) {
                // The callback is copied and the entry later erased by key because the callback
                // may cancel its own request, which would leave the iterator dangling.
                OnResponse cb = it->second;
                cb(true, msg->payload, msg->msgIdx);
                tables->reqCallbacks.erase(msg->msgIdx);
            } else {
                logger().warn("callback not found for: {0}", msg->ToString());
            }
            break;
        }
        case MessageType::Publish: {
            auto& pub = static_cast<Publish&>(*msg);
            Bytes topic = pub.topic.value_or(Bytes{});
            std::string text = BinUtils::fromBytes(topic);
            std::lock_guard lock(ch->subscribesLock);
            auto it = ch->subscribes.find(text);
            if (it != ch->subscribes.end() && it->second) it->second(topic, pub.message.value_or(Bytes{}));
            else logger().warn("Sub Callback for {0} not found!", text);
            break;
        }
        case MessageType::RoomMsg: {
            auto& room = static_cast<RoomMsg&>(*msg);
            if (auto h = ch->onRoomMsg.get())
                h(room.roomID, room.senderID, room.receiverID, room.opCodeLength == 0 ? OptBytes() : room.opCode,
                  room.message.value_or(Bytes{}));
            break;
        }
        case MessageType::Pong: {
            // Latency is half the time since the timestamp: a clock of 1000240 and a timestamp of
            // 1000000 give 120.
            auto& pong = static_cast<Pong&>(*msg);
            // The timestamp is the server's word: the difference may not fit 64 bits, its half does.
            ch->setLatency(static_cast<int64_t>((static_cast<__int128>(BinUtils::UnixTimeNow()) - pong.timestamp) / 2));
            logger().debug("get pong and set latency to {0}", ch->getLatency());
            if (CallLogged(logger(), "exception in {0}", ch->onPong.get(), pong.sequence, pong.timestamp) == Called::None)
                logger().debug("onPong not found, ignore.");
            break;
        }
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Send path

int32_t ChannelMainWorker::send(std::shared_ptr<TMessage> msg, OnResponse onResponse) {
    std::shared_ptr<ChannelWriter> w;
    bool isRequest = false;
    {
        std::lock_guard lock(writerLock);
        w = currentWriter();
        // A stopped channel keeps its last writer, but nothing sent now could be answered.
        if (!w || bStop.load()) {
            logger().warn("connection is not ready, ignore.");
            return 0;
        }
        // A peer that stopped reading would otherwise hold every send (the main thread's frame)
        // for a whole wait.
        if (stalledWriter_ == w) {
            // While a writer is marked as stalled, sends fail at once instead of waiting. A
            // reconnect brings a different writer, so the mark does not carry over.
            if (!w->hasRoom()) return 0;
            stalledWriter_.reset();
        }
        auto type = msg->msgType;
        if ((type == MessageType::Request || type == MessageType::RoomMsg) && msg->msgIdx == 0) {
            isRequest = true;
            // Registration comes before the hand-off to the writer, so a fast answer finds its
            // callback. One hold of tables->lock covers all three entries; otherwise expire could
            // meet an index without a record and drop it.
            msg->msgIdx = msgIndex++;
            std::lock_guard tlock(tables->lock);
            tables->reqCallbacks[msg->msgIdx] = onResponse;
            callbackTimer->add(msg->msgIdx);
            tables->channelMessages[msg->msgIdx] = std::make_shared<ChannelMessage>(msg->msgIdx, onResponse, msg);
        } else if (type == MessageType::Publish) {
            logger().debug("set userid {0} to publish", userId.load());
            static_cast<Publish&>(*msg).senderID = userId.load();
        } else if (type == MessageType::Response) {
            logger().debug("response:{0}", msg->ToString());
        } else if (type != MessageType::Request && type != MessageType::RoomMsg) {
            msg->msgIdx = 0;
        }
        msg->userId = userId.load();
    }
    int32_t index = msg->msgIdx;
    // Waiting for room happens outside writerLock, which the worker needs for the next writer.
    if (w->send(msg, std::chrono::milliseconds(sendWaitMs.load()))) return index;
    // An ended writer is not a full queue, so it is not marked as stalled. A new request stays
    // registered, and the timer resends it through whichever writer is current by then.
    if (w->hasEnded() || w->isStopped()) return index;
    {
        std::lock_guard lock(writerLock);
        if (stalledWriter_ != w) {
            stalledWriter_ = w;
            logger().warn("writer queue stayed full for {0} ms, sends fail until it drains", sendWaitMs.load());
        }
    }
    // A request is not lost here, since its record remains for the timer to resend; other messages
    // have no record and are dropped.
    if (!isRequest) logger().warn("writer queue is full, dropped {0}", msg->ToString());
    return index;
}

int32_t ChannelMainWorker::resend(ChannelMessage& cMessage) {
    // Called by the timer with the request lock held: the hand-off must not wait.
    if (auto w = currentWriter()) w->send(cMessage.message);
    // Counted even when there was no writer or no room, so a request cannot stay pending for ever
    // while the connection is down.
    cMessage.reconnectedTimes++;
    return cMessage.msgIndex;
}

// Removes just the callback. A later answer is logged and ignored, and running out of tries then
// does not stop the channel. Returns false for an index that was already answered, failed or
// cancelled.
bool ChannelMainWorker::cancel(int32_t msgIdx) {
    std::lock_guard lock(tables->lock);
    auto it = tables->reqCallbacks.find(msgIdx);
    if (it != tables->reqCallbacks.end()) {
        tables->reqCallbacks.erase(it);
        logger().debug("cancel {0} done!", msgIdx);
        return true;
    }
    logger().debug("cancel {0} failed!", msgIdx);
    return false;
}

bool ChannelMainWorker::isPending(int32_t msgIdx) {
    std::lock_guard lock(tables->lock);
    return tables->reqCallbacks.count(msgIdx) != 0;
}

bool ChannelMainWorker::isConneted() {
    // Waits for a writer change or teardown in progress. True means that the connection is up,
    // which is already so while the logon is still under way.
    std::lock_guard lock(writerLock);
    return isConnected.load();
}

// bStop is left alone, so closing the socket ends the read loop and run connects again.
void ChannelMainWorker::disconnect() { closeSocket(); }

// Pending callbacks stay registered and are never called: Lua asked for the stop.
void ChannelMainWorker::stop() {
    // Done before the writer and socket are fetched: connectOnce and startWriter test bStop after
    // publishing theirs, so one side or the other closes what a race leaves behind.
    EngineThread::stop();
    isConnected.store(false);
    {
        std::lock_guard lock(tables->lock);
        // Without records, indexes still in the wheel are skipped when their bucket expires.
        tables->channelMessages.clear();
    }
    callbackTimer->stop();
    if (auto w = currentWriter()) w->stop();
    closeSocket();
}

// A request that failed stops the channel under the requests still pending: with the timer
// gone they would wait for ever, so each learns once that it failed.
void ChannelMainWorker::stopAfterFailedRequest() {
    {
        std::lock_guard lock(tables->lock);
        std::vector<std::pair<int32_t, OnResponse>> pending;
        for (auto& [idx, cb] : tables->reqCallbacks)
            if (cb) pending.emplace_back(idx, cb);
        // The callbacks are copied and the table cleared before the first call, because a callback
        // may send or cancel and so change the map during the walk.
        tables->reqCallbacks.clear();
        for (auto& [idx, cb] : pending) CallLogged(logger(), "exception:{0}", cb, false, std::nullopt, idx);
    }
    if (auto ch = chan()) ch->stop();
    else stop();
}

// Reads until size bytes have arrived and returns fewer if the connection ends first. The buffer
// must already hold offset + size bytes. The time-out covers the whole read, not each piece, and 0
// skips the poll and blocks in the receive.
int32_t ChannelMainWorker::Receive(Socket& socket, Bytes& buffer, int32_t offset, int32_t size, int32_t timeout) {
    int64_t startTick = TickMs();
    int32_t got = 0;
    while (got < size) {
        if (timeout != 0) {
            int64_t left = timeout - (TickMs() - startTick);
            if (left <= 0) throw TimeoutError();
            pollfd p{socket.fd(), POLLIN, 0};
            // Waiting in slices of at most 100 ms lets a socket closed by another thread be
            // noticed: 250 ms without data is spent as about 100, 100 and 50.
            int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100)));
            if (r == 0) {
                if (socket.closed()) break;
                continue;
            }
        }
        try {
            size_t n = socket.recvSome(buffer.data() + offset + got, static_cast<size_t>(size - got));
            if (n == 0) break;
            got += static_cast<int32_t>(n);
        } catch (const SocketError& e) {
            // These errors pass by themselves, so the read is tried again after a short sleep;
            // other socket errors end it with the bytes read so far.
            if (e.code == EAGAIN || e.code == EWOULDBLOCK || e.code == ENOBUFS) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                continue;
            }
            logger().error("exception {0}", e.what());
            break;
        }
    }
    return got;
}

}  // namespace netengine

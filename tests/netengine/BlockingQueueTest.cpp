// The writer's bounded queue between threads: full, closing, and who wakes whom.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "NetTestSupport.h"
#include "engine/Debug.h"
#include "netengine/BlockingQueue.h"

using namespace netengine;
using nettest::Eventually;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long MsSince(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - t).count());
}

// How long a thread is given to show that it stays blocked.
constexpr milliseconds kStaysBlocked{50};

// A thread joined on the way out after `release` has made sure it can end: a missing wake-up
// fails the test's expectations instead of leaving it waiting for ever.
class Joined {
public:
    Joined(std::function<void()> body, std::function<void()> release)
        : release_(std::move(release)), thread_(std::move(body)) {}
    ~Joined() {
        release_();
        thread_.join();
    }

private:
    std::function<void()> release_;
    std::thread thread_;
};

TEST(BlockingQueueTest, FullQueueRefusesAnOfferAndHoldsEnqueueUntilATake) {
    BlockingQueue<int> q(2);
    EXPECT_TRUE(q.Offer(1, milliseconds(0)));
    EXPECT_TRUE(q.Offer(2, milliseconds(0)));
    EXPECT_FALSE(q.Offer(3, milliseconds(0))) << "no room and no wait";
    EXPECT_EQ(q.size(), 2);

    std::atomic<bool> enqueued{false};
    {
        Joined t(
            [&] {
                q.Enqueue(3);
                enqueued = true;
            },
            [&] { q.Close(); });
        std::this_thread::sleep_for(kStaysBlocked);
        EXPECT_FALSE(enqueued) << "the third waits for room";
        EXPECT_EQ(q.Dequeue(), 1);
        EXPECT_TRUE(Eventually([&] { return enqueued.load(); }, 2000)) << "a take from a full queue wakes it";
    }
    EXPECT_EQ(q.Dequeue(), 2);
    EXPECT_EQ(q.Dequeue(), 3);
    EXPECT_EQ(q.size(), 0);
}

TEST(BlockingQueueTest, OfferWaitsAtMostItsTimeAndTakesRoomThatFreesUp) {
    BlockingQueue<int> q(1);
    q.Enqueue(1);
    auto t0 = Clock::now();
    EXPECT_FALSE(q.Offer(2, milliseconds(80)));
    EXPECT_GE(MsSince(t0), 80);

    {
        Joined taker(
            [&] {
                std::this_thread::sleep_for(milliseconds(20));
                q.Dequeue();
            },
            [] {});
        t0 = Clock::now();
        EXPECT_TRUE(q.Offer(3, milliseconds(2000)));
        EXPECT_LT(MsSince(t0), 1500) << "woken by the take, not by the end of its wait";
    }
    EXPECT_EQ(q.Dequeue(), 3);

    // A batch taken from a full queue wakes the waiting producer as well.
    q.Enqueue(4);
    std::atomic<bool> enqueued{false};
    {
        Joined producer(
            [&] {
                q.Enqueue(5);
                enqueued = true;
            },
            [&] { q.Close(); });
        std::this_thread::sleep_for(kStaysBlocked);
        EXPECT_FALSE(enqueued);
        std::vector<int> batch;
        EXPECT_EQ(q.TakeAvailable(batch, 10), 1u);
        EXPECT_TRUE(Eventually([&] { return enqueued.load(); }, 2000));
    }
    EXPECT_EQ(q.Remove(), 5);
}

TEST(BlockingQueueTest, EveryWaitingConsumerIsWoken) {
    BlockingQueue<std::string> q(30);
    std::atomic<int> got{0};
    auto consume = [&] {
        q.Dequeue();
        ++got;
    };
    // What frees the consumers if the wake-up under test is missing.
    auto release = [&] {
        q.Enqueue("spare");
        q.Enqueue("spare");
        q.Close();
    };
    {
        Joined a(consume, [] {}), b(consume, release);  // b goes first
        std::this_thread::sleep_for(kStaysBlocked);
        EXPECT_EQ(got, 0);
        q.Enqueue("x");
        q.Enqueue("y");
        EXPECT_TRUE(Eventually([&] { return got.load() == 2; }, 2000));
    }
    q.clear();

    // Peek waits too, and leaves the item for the next take.
    std::string peeked;  // read once the thread is joined
    std::atomic<bool> hasPeeked{false};
    {
        Joined p(
            [&] {
                peeked = q.Peek();
                hasPeeked = true;
            },
            [&] {
                q.Enqueue("spare");
                q.Close();
            });
        std::this_thread::sleep_for(kStaysBlocked);
        q.Enqueue("z");
        EXPECT_TRUE(Eventually([&] { return hasPeeked.load(); }, 2000));
    }
    EXPECT_EQ(peeked, "z");
    EXPECT_EQ(q.Dequeue(), "z");
}

TEST(BlockingQueueTest, ClosingEndsTheWaitsOfAnEmptyQueue) {
    BlockingQueue<int> q(1);
    // A closed queue still hands out what it holds, then gives none at once.
    q.Enqueue(7);
    q.Close();
    int v = 0;
    EXPECT_TRUE(q.TryDequeue(v));
    EXPECT_EQ(v, 7);
    std::atomic<bool> refused{false};
    {
        Joined t([&] { refused = !q.TryDequeue(v); }, [&] { q.Enqueue(0); });
        EXPECT_TRUE(Eventually([&] { return refused.load(); }, 2000));
    }
    q.clear();
    bool accepted = q.Offer(8, milliseconds(0));
    EXPECT_FALSE(accepted) << "an offer looks at closing";
    if (accepted) q.Remove();
    q.Enqueue(9);  // Enqueue does not
    EXPECT_EQ(q.Remove(), 9);
    EXPECT_THROW(q.Remove(), std::out_of_range);

    // Close wakes a consumer waiting on the empty queue and a producer waiting on a full one.
    BlockingQueue<int> empty(1), full(1);
    full.Enqueue(1);
    std::atomic<int> ended{0};
    {
        Joined consumer(
            [&] {
                int x = 0;
                EXPECT_FALSE(empty.TryDequeue(x));
                ++ended;
            },
            [&] { empty.Enqueue(0); });
        Joined producer(
            [&] {
                EXPECT_FALSE(full.Offer(2, milliseconds(3000)));
                ++ended;
            },
            [] {});
        std::this_thread::sleep_for(kStaysBlocked);
        EXPECT_EQ(ended, 0);
        empty.Close();
        full.Close();
        EXPECT_TRUE(Eventually([&] { return ended.load() == 2; }, 2000));
    }
}

// An engine thread waiting on a queue is woken by its own stop.
class Waiter final : public EngineThread {
public:
    BlockingQueue<int> q{30};
    std::atomic<bool> interrupted{false};
    std::atomic<bool> done{false};

protected:
    void run() override {
        try {
            q.Dequeue();
        } catch (const InterruptedError&) {
            interrupted = true;
        }
        done = true;
    }
};

TEST(BlockingQueueTest, StoppingTheWaitingThreadInterruptsItsWait) {
    engine::Debug::SetEcho(false);
    auto w = std::make_shared<Waiter>();
    w->start(true);
    std::this_thread::sleep_for(kStaysBlocked);
    EXPECT_FALSE(w->done);
    w->stop();
    EXPECT_TRUE(Eventually([&] { return w->done.load(); }, 2000));
    if (!w->done) w->q.Enqueue(0);
    EXPECT_TRUE(w->interrupted);
    EXPECT_TRUE(Eventually([&] { return w->hasEnded(); }));
    engine::Debug::SetEcho(true);
}

TEST(TaskQueueTest, TakesInOrderAndAllAtOnce) {
    TaskQueue<int> q;
    EXPECT_FALSE(q.get().has_value());
    for (int i = 1; i <= 3; ++i) q.put(i);
    EXPECT_EQ(q.get(), 1);
    auto rest = q.getAll();
    EXPECT_EQ(rest, (std::deque<int>{2, 3}));
    EXPECT_EQ(q.size(), 0);
}

}  // namespace

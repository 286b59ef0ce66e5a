// The writer's bounded queue between threads: full, closing, and who wakes whom.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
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

TEST(BlockingQueueTest, FullQueueRefusesAnOfferAndHoldsEnqueueUntilATake) {
    BlockingQueue<int> q(2);
    EXPECT_TRUE(q.Offer(1, milliseconds(0)));
    EXPECT_TRUE(q.Offer(2, milliseconds(0)));
    EXPECT_FALSE(q.Offer(3, milliseconds(0))) << "no room and no wait";
    EXPECT_EQ(q.size(), 2);

    std::atomic<bool> enqueued{false};
    std::thread t([&] {
        q.Enqueue(3);
        enqueued = true;
    });
    std::this_thread::sleep_for(kStaysBlocked);
    EXPECT_FALSE(enqueued) << "the third waits for room";
    EXPECT_EQ(q.Dequeue(), 1);
    EXPECT_TRUE(Eventually([&] { return enqueued.load(); }));
    t.join();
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

    std::thread taker([&] {
        std::this_thread::sleep_for(milliseconds(20));
        q.Dequeue();
    });
    EXPECT_TRUE(q.Offer(3, milliseconds(5000))) << "woken by the take";
    taker.join();
    EXPECT_EQ(q.Dequeue(), 3);

    // A batch taken from a full queue wakes the waiting producer as well.
    q.Enqueue(4);
    std::atomic<bool> enqueued{false};
    std::thread producer([&] {
        q.Enqueue(5);
        enqueued = true;
    });
    std::this_thread::sleep_for(kStaysBlocked);
    EXPECT_FALSE(enqueued);
    std::vector<int> batch;
    EXPECT_EQ(q.TakeAvailable(batch, 10), 1u);
    EXPECT_TRUE(Eventually([&] { return enqueued.load(); }));
    producer.join();
    EXPECT_EQ(q.Remove(), 5);
}

TEST(BlockingQueueTest, EveryWaitingConsumerIsWoken) {
    BlockingQueue<std::string> q(30);
    std::atomic<int> got{0};
    auto consume = [&] {
        q.Dequeue();
        ++got;
    };
    std::thread a(consume), b(consume);
    std::this_thread::sleep_for(kStaysBlocked);
    EXPECT_EQ(got, 0);
    q.Enqueue("x");
    q.Enqueue("y");
    EXPECT_TRUE(Eventually([&] { return got.load() == 2; }));
    a.join();
    b.join();

    // Peek waits too, and leaves the item for the next take.
    std::optional<std::string> peeked;
    std::thread p([&] { peeked = q.Peek(); });
    std::this_thread::sleep_for(kStaysBlocked);
    q.Enqueue("z");
    p.join();
    EXPECT_EQ(peeked, "z");
    EXPECT_EQ(q.size(), 1);
}

TEST(BlockingQueueTest, ClosingEndsTheWaitsOfAnEmptyQueue) {
    BlockingQueue<int> q(1);
    // A closed queue still hands out what it holds, then gives none at once.
    q.Enqueue(7);
    q.Close();
    int v = 0;
    EXPECT_TRUE(q.TryDequeue(v));
    EXPECT_EQ(v, 7);
    auto t0 = Clock::now();
    EXPECT_FALSE(q.TryDequeue(v));
    EXPECT_LT(MsSince(t0), 1000);
    EXPECT_FALSE(q.Offer(8, milliseconds(0))) << "an offer looks at closing";
    q.Enqueue(9);  // Enqueue does not
    EXPECT_EQ(q.Remove(), 9);
    EXPECT_THROW(q.Remove(), std::out_of_range);

    // Close wakes a consumer waiting on the empty queue and a producer waiting on a full one.
    BlockingQueue<int> empty(1), full(1);
    full.Enqueue(1);
    std::atomic<int> ended{0};
    std::thread consumer([&] {
        int x = 0;
        EXPECT_FALSE(empty.TryDequeue(x));
        ++ended;
    });
    std::thread producer([&] {
        EXPECT_FALSE(full.Offer(2, milliseconds(60000)));
        ++ended;
    });
    std::this_thread::sleep_for(kStaysBlocked);
    EXPECT_EQ(ended, 0);
    empty.Close();
    full.Close();
    EXPECT_TRUE(Eventually([&] { return ended.load() == 2; }));
    consumer.join();
    producer.join();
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
    EXPECT_TRUE(Eventually([&] { return w->done.load(); }));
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

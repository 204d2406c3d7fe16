#include "FileCommands.h"
#include "SequenceDocument.h"

#include <QTest>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using namespace vorlen;
using namespace std::chrono_literals;

namespace {

// A read that hangs (a network file whose server went away) until the test lets it go.
struct HungRead {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;

    SequenceLoad read() {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        return {true, QStringLiteral("0101"), {}};
    }
    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// The window closes while a load is stuck: the commands go at once, without waiting for the read,
// so the program can end; the result that comes later touches nothing of them.
TEST(FileCommands, GoWithoutWaitingForAStuckLoad) {
    const auto hung = std::make_shared<HungRead>();
    // Lets the read go after a while should the commands wait for it, so that the test ends.
    std::thread watchdog([hung] {
        std::unique_lock lock(hung->mutex);
        hung->changed.wait_for(lock, 3s, [&] { return hung->released; });
        hung->released = true;
        hung->changed.notify_all();
    });
    bool done = false;
    {
        SequenceDocument document;
        FileCommands files(document, [hung](const QString&) { return hung->read(); });
        files.openPath(QStringLiteral("/hung/file.vrl"), [&done](const QString&) { done = true; });
        {
            std::unique_lock lock(hung->mutex);
            ASSERT_TRUE(hung->changed.wait_for(lock, 10s, [&] { return hung->started; }));
        }
        EXPECT_TRUE(files.loading());
    }
    bool releasedFirst = false;
    {
        const std::lock_guard lock(hung->mutex);
        releasedFirst = hung->released;
    }
    EXPECT_FALSE(releasedFirst) << "the commands waited for the read to end";
    hung->release();
    watchdog.join();
    // The read's thread holds the last copy of it until it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hung.use_count() == 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(done) << "a load ended after its commands were gone";
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The owner of a worker thread: the end notice on the owner's thread, joining while the worker
// waits on the owner, and ownership that moves.
#include "app/WorkerThread.h"

#include "EventLoop.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

/// A body that sends blocking reports to Receiver until it is asked to stop.
struct TReportingBody {
    QObject Receiver;
    std::atomic<bool> StopAsked{false};
    std::atomic<bool> Returned{false};
    std::atomic<int> Sent{0};
    int Delivered = 0; ///< main thread only

    TWorkerThread Start() {
        return TWorkerThread(
            &Receiver,
            [this] {
                while (!StopAsked.load()) {
                    ++Sent;
                    QMetaObject::invokeMethod(
                        &Receiver, [this] { ++Delivered; }, Qt::BlockingQueuedConnection);
                }
                Returned.store(true);
            },
            [this] { StopAsked.store(true); });
    }
};

} // namespace

TEST(WorkerThreadTest, TheEndNoticeComesOnTheOwnersThreadAfterTheBodyReturned) {
    QObject receiver;
    std::atomic<bool> bodyDone{false};
    bool bodyDoneAtNotice = false;
    QThread* noticeThread = nullptr;
    TWorkerThread worker(
        &receiver, [&] { bodyDone.store(true); }, {},
        [&] {
            bodyDoneAtNotice = bodyDone.load();
            noticeThread = QThread::currentThread();
        });
    EXPECT_TRUE(worker.Holding());
    ASSERT_TRUE(ProcessUntil([&] { return noticeThread != nullptr; }));
    EXPECT_EQ(noticeThread, QCoreApplication::instance()->thread());
    EXPECT_TRUE(bodyDoneAtNotice);
    EXPECT_TRUE(worker.Holding()); // until joined
    worker.Join();
    EXPECT_FALSE(worker.Holding());
}

TEST(WorkerThreadTest, DestroyingTheOwnerWhileTheBodyWaitsOnItStopsAndJoins) {
    TReportingBody body;
    {
        TWorkerThread worker = body.Start();
        // No events run here: the body is, or soon will be, blocked on a report.
        while (body.Sent.load() == 0)
            QThread::yieldCurrentThread();
    } // would hang if the waiting owner did not deliver the report
    EXPECT_TRUE(body.StopAsked.load());
    EXPECT_TRUE(body.Returned.load());
    EXPECT_EQ(body.Delivered, body.Sent.load());
}

TEST(WorkerThreadTest, NoEndNoticeAfterTheOwnerJoined) {
    QObject receiver;
    int notices = 0;
    std::atomic<bool> returned{false};
    {
        TWorkerThread worker(
            &receiver, [&] { returned.store(true); }, {}, [&] { ++notices; });
        while (!returned.load())
            QThread::yieldCurrentThread();
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 0);
}

TEST(WorkerThreadTest, OwnershipMovesWithTheObject) {
    TReportingBody first;
    TReportingBody second;
    TWorkerThread target;
    {
        TWorkerThread source = first.Start();
        target = std::move(source);
        EXPECT_FALSE(source.Holding());
    } // the moved-from owner leaves the worker alone
    EXPECT_FALSE(first.StopAsked.load());
    EXPECT_TRUE(target.Holding());

    // Taking over another worker joins the one held so far first.
    target = second.Start();
    EXPECT_TRUE(first.StopAsked.load());
    EXPECT_TRUE(first.Returned.load());
    EXPECT_FALSE(second.StopAsked.load());

    target.Join();
    EXPECT_TRUE(second.Returned.load());
    EXPECT_FALSE(target.Holding());
    EXPECT_FALSE(target.Running());
}

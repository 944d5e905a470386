// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the tests whose objects need an application object: run objects deliver their
// worker's reports through the event loop of the main thread.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: MIT
#include "cli/jobcount.h"

#include <QTest>
#include <QThread>

#include <sched.h>

// Checks that the default number of jobs is the smaller of what memory allows and two per
// processor. The rows give the memory figures and the count expected from them, and the test caps
// that count by the processors at hand, so the rows hold on small and large machines alike.
class tst_JobCount : public QObject
{
    Q_OBJECT

private slots:
    void defaultJobs_data();
    void defaultJobs();
};

namespace {

constexpr qint64 megabyte = qint64(1) << 20;

// Counts the processors this process may run on, not those installed: pinned to three, it returns
// 6. If the mask cannot be read, Qt's thread count stands in.
int twoPerCore()
{
    cpu_set_t set;
    return 2 * (::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                              : QThread::idealThreadCount());
}

} // namespace

void tst_JobCount::defaultJobs_data()
{
    QTest::addColumn<qint64>("cardBytes");
    QTest::addColumn<qint64>("resident"); // -1: unknown
    QTest::addColumn<qint64>("addressSpace");
    QTest::addColumn<int>("most"); // besides two per core

    const qint64 photo = 72 * megabyte; // 6000 x 4000 RGB888
    QTest::newRow("nothing known") << photo << qint64(-1) << qint64(-1) << 1024;
    QTest::newRow("plenty of memory")
        << qint64(6 * megabyte) << 64 * 1024 * megabyte << qint64(-1) << 1024;
    QTest::newRow("a cgroup of 1 GB, photos") << photo << 1024 * megabyte << qint64(-1) << 4;
    QTest::newRow("an address limit of 1 GB, photos")
        << photo << qint64(-1) << 1024 * megabyte << 3;
    QTest::newRow("both, the tighter wins") << photo << 1024 * megabyte << 700 * megabyte << 2;
    QTest::newRow("no room still makes one") << photo << qint64(0) << qint64(0) << 1;
}

void tst_JobCount::defaultJobs()
{
    QFETCH(qint64, cardBytes);
    QFETCH(qint64, resident);
    QFETCH(qint64, addressSpace);
    QFETCH(int, most);
    MemoryRoom room;
    // A negative figure leaves the field as MemoryRoom sets it up, whereas 0 is passed on as a
    // real figure meaning no room.
    if (resident >= 0)
        room.resident = resident;
    if (addressSpace >= 0)
        room.addressSpace = addressSpace;
    // The leading :: picks the function under test over this slot of the same name. With one
    // processor, a row expecting 4 is compared with 2.
    QCOMPARE(::defaultJobs(cardBytes, room), std::min(most, twoPerCore()));
}

QTEST_GUILESS_MAIN(tst_JobCount)
#include "tst_jobcount.moc"

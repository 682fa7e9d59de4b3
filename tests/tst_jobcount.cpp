// SPDX-License-Identifier: MIT
#include "cli/jobcount.h"
#include "tests/systemfaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Checks how many cards are made at once by default, and how the memory that bounds this number is
// found. The first test hands made-up memory figures straight to the job calculation. The second
// writes a small imitation of the proc and cgroup trees into a temporary folder and has the memory
// lookup read that instead of the real system. In both tables -1 stands for an unknown amount,
// which differs from a known amount of zero.
class tst_JobCount : public QObject
{
    Q_OBJECT

private slots:
    void defaultJobs_data();
    void defaultJobs();
    void memoryLeftInCgroups_data();
    void memoryLeftInCgroups();
};

namespace {

constexpr qint64 megabyte = qint64(1) << 20;

// The processor bound that the expected counts are capped by. A core count of zero or less falls
// back to Qt's thread count.
int twoPerCore()
{
    const int cores = coresOfThisProcess();
    return 2 * (cores > 0 ? cores : QThread::idealThreadCount());
}

} // namespace

void tst_JobCount::defaultJobs_data()
{
    QTest::addColumn<qint64>("cardBytes");
    QTest::addColumn<qint64>("resident"); // -1: unknown
    QTest::addColumn<qint64>("addressSpace");
    QTest::addColumn<int>("most"); // besides two per core

    // 6000 x 4000 x 3 is 72,000,000 bytes; 72 binary megabytes are slightly more.
    const qint64 photo = 72 * megabyte; // 6000 x 4000 RGB888
    QTest::newRow("nothing known") << photo << qint64(-1) << qint64(-1) << 1024;
    QTest::newRow("plenty of memory")
        << qint64(6 * megabyte) << 64 * 1024 * megabyte << qint64(-1) << 1024;
    // Four jobs in 1024 MB leave 256 MB for each, well above the 72 MB of the picture alone.
    QTest::newRow("a cgroup of 1 GB, photos") << photo << 1024 * megabyte << qint64(-1) << 4;
    QTest::newRow("an address limit of 1 GB, photos")
        << photo << qint64(-1) << 1024 * megabyte << 3;
    // The resident memory alone would allow 4 as above, but 700 MB of address space allow 2.
    QTest::newRow("both, the tighter wins") << photo << 1024 * megabyte << 700 * megabyte << 2;
    // Zero is a known amount here, and the answer must still not drop to zero jobs.
    QTest::newRow("no room still makes one") << photo << qint64(0) << qint64(0) << 1;
}

void tst_JobCount::defaultJobs()
{
    QFETCH(qint64, cardBytes);
    QFETCH(qint64, resident);
    QFETCH(qint64, addressSpace);
    QFETCH(int, most);
    MemoryRoom room;
    // A negative figure leaves the field unset, so the calculation sees "unknown" and not "no
    // room".
    if (resident >= 0)
        room.resident = resident;
    if (addressSpace >= 0)
        room.addressSpace = addressSpace;
    // The leading colons pick the global function over this method of the same name. On a single
    // core a row with 1024 expects 2.
    QCOMPARE(::defaultJobs(cardBytes, room), std::min(most, twoPerCore()));
}

using Files = QMap<QString, QByteArray>; // path under the fake system: contents

void tst_JobCount::memoryLeftInCgroups_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<qint64>("resident"); // -1: unknown

    const QByteArray meminfo = "MemTotal: 25000000 kB\nMemAvailable: 20000000 kB\n";
    // The kB of meminfo are units of 1024 bytes, which makes 20,480,000,000 bytes.
    const qint64 available = qint64(20000000) * 1024;
    // Lines of several hierarchies: the memory controller's path is on the second, and the "0::"
    // line belongs to cgroup v2.
    const QByteArray v1Self = "9:pids:/\n4:memory:/job/task\n0::/\n";
    QTest::newRow("nothing known") << Files{} << qint64(-1);
    QTest::newRow("no cgroup limit")
        << Files{{"proc/meminfo", meminfo}, {"proc/self/cgroup", "0::/job\n"}} << available;
    // 1073741824 - 73741824 leaves 1,000,000,000 bytes, less than the memory available on the
    // machine.
    QTest::newRow("cgroup v2") << Files{{"proc/meminfo", meminfo},
                                        {"proc/self/cgroup", "0::/job\n"},
                                        {"cgroup/job/memory.max", "1073741824\n"},
                                        {"cgroup/job/memory.current", "73741824\n"}}
                               << qint64(1'000'000'000);
    QTest::newRow("cgroup v2 without a limit") << Files{{"proc/meminfo", meminfo},
                                                        {"proc/self/cgroup", "0::/job\n"},
                                                        {"cgroup/job/memory.max", "max\n"},
                                                        {"cgroup/job/memory.current", "73741824\n"}}
                                               << available;
    QTest::newRow("cgroup v1")
        << Files{{"proc/meminfo", meminfo},
                 {"proc/self/cgroup", v1Self},
                 {"cgroup/memory/job/task/memory.limit_in_bytes", "3221225472\n"},
                 {"cgroup/memory/job/task/memory.usage_in_bytes", "1073741824\n"}}
        << qint64(2147483648);
    // The task's own limit is close to the largest 64-bit number, so it does not bind. The parent
    // leaves 1,000,000,000 - 400,000,000 bytes, and that must be found by going up from the task.
    QTest::newRow("cgroup v1, controllers joined, limit on the parent")
        << Files{{"proc/meminfo", meminfo},
                 {"proc/self/cgroup", "4:cpu,memory:/job/task\n"},
                 {"cgroup/memory/job/task/memory.limit_in_bytes", "9223372036854771712\n"},
                 {"cgroup/memory/job/task/memory.usage_in_bytes", "100\n"},
                 {"cgroup/memory/job/memory.limit_in_bytes", "1000000000\n"},
                 {"cgroup/memory/job/memory.usage_in_bytes", "400000000\n"}}
        << qint64(600'000'000);
    // Here the files exist at the root of the hierarchy alone, and their huge limit leaves the
    // machine's available memory as the smaller figure.
    QTest::newRow("cgroup v1 without a limit")
        << Files{{"proc/meminfo", meminfo},
                 {"proc/self/cgroup", v1Self},
                 {"cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
                 {"cgroup/memory/memory.usage_in_bytes", "1073741824\n"}}
        << available;
    // Usage above the limit must give 0 and not -1000, which would be a negative amount of memory.
    QTest::newRow("cgroup v1 over its limit")
        << Files{{"proc/self/cgroup", v1Self},
                 {"cgroup/memory/job/task/memory.limit_in_bytes", "1000\n"},
                 {"cgroup/memory/job/task/memory.usage_in_bytes", "2000\n"}}
        << qint64(0);
}

void tst_JobCount::memoryLeftInCgroups()
{
    SKIP_WITHOUT(FaultInjector::ProcFiles);
    QFETCH(Files, files);
    QFETCH(qint64, resident);
    QTemporaryDir system;
    QVERIFY(system.isValid());
    // The file object goes out of scope at the end of each pass, which flushes and closes it
    // before memoryRoom() reads the tree.
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString path = system.filePath(file.key());
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.value()) == file.value().size());
    }
    const MemoryRoom room = memoryRoom(
        {system.filePath(QStringLiteral("proc")), system.filePath(QStringLiteral("cgroup"))});
    QCOMPARE(room.resident.value_or(-1), resident);
}

QTEST_GUILESS_MAIN(tst_JobCount)
#include "tst_jobcount.moc"

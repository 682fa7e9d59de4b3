// SPDX-License-Identifier: MIT
// Measures composition, the window's generate and saving on pictures of phone-photo size, each
// against the cost of decoding or encoding the picture alone, and ends with one
// "ratio NAME VALUE LIMIT" line per target.
#include "bench/benchinputs.h"
#include "bench/directencoders.h"
#include "bench/disksync.h"
#include "bench/pairedfigure.h"
#include "bench/peakmemory.h"
#include "bench/processclock.h"
#include "bench/ratiotable.h"
#include "bench/recipientruns.h"
#include "cli/jobcount.h"

#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/output/cardwriter.h"
#include "window/newyearcardgui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char *const peakMemoryFlag = "--peak-memory";

void setPaths(newyearCardGUI &window, const QString &content, const QString &picture,
              const QString &font)
{
    window.findChild<QLineEdit *>(QStringLiteral("content_edit"))->setText(content);
    window.findChild<QLineEdit *>(QStringLiteral("bg_edit"))->setText(picture);
    window.findChild<QLineEdit *>(QStringLiteral("font_edit"))->setText(font);
}

// The window as the user has it: shown, laid out and painted once.
void showSettled(newyearCardGUI &window)
{
    window.show();
    QApplication::processEvents();
}

void decodeAlone(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QImageReader reader(path);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            state.SkipWithError("the picture did not decode");
            return;
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void readAlone(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the file did not open");
            return;
        }
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
}

void compose(benchmark::State &state, const QString &content, const QString &picture,
             const QString &font)
{
    // As in the window: the font stays loaded from one card to the next.
    FontCache fonts;
    for (auto _ : state) {
        const std::optional<QImage> card =
            composeCard(content, picture, font, QStringLiteral("red"), cardTextPixelSize, fonts);
        if (!card) {
            state.SkipWithError("no card");
            return;
        }
        benchmark::DoNotOptimize(card->constBits());
    }
}

void generate(benchmark::State &state, newyearCardGUI &window, const QString &content,
              const QString &picture, const QString &font, bool paint)
{
    setPaths(window, content, picture, font);
    auto *preview = window.findChild<QLabel *>(QStringLiteral("show_label"));
    for (auto _ : state) {
        window.generate();
        if (paint)
            preview->repaint();
        if (window.cardImage().isNull()) {
            state.SkipWithError("no card");
            return;
        }
    }
}

void save(benchmark::State &state, const QImage &card, const QString &path)
{
    for (auto _ : state) {
        if (writeCard(card, path).outcome != CardWriteResult::Outcome::Written) {
            state.SkipWithError("the card was not written");
            return;
        }
    }
}

void encodeDirect(benchmark::State &state, const QImage &card,
                  std::vector<unsigned char> (*encode)(const QImage &))
{
    for (auto _ : state) {
        const std::vector<unsigned char> bytes = encode(card);
        if (bytes.empty()) {
            state.SkipWithError("encoding failed");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

// The direct encode written the way a save that must not lose the old file writes it: to a
// file, flushed to the disk before it is closed.
void encodeJpegDurably(benchmark::State &state, const QImage &card, const QString &path)
{
    for (auto _ : state) {
        const std::vector<unsigned char> bytes = encodeJpegDirect(card, 75);
        QFile file(path);
        const auto size = qint64(bytes.size());
        if (bytes.empty() || !file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(bytes.data()), size) != size ||
            !file.flush() || ::fdatasync(file.handle()) != 0) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
}

void writeBytes(benchmark::State &state, const QImage &card, const QString &path)
{
    for (auto _ : state) {
        QFile file(path);
        const qint64 size = card.sizeInBytes();
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(card.constBits()), size) != size) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
}

// Draws the content's lines on a 1920 x 1080 card again and again: the drawing alone.
void drawLines(benchmark::State &state, const QImage &card, const QString &content,
               const QString &font)
{
    InputResult<CardFont> loaded = CardFont::load(font, cardTextPixelSize);
    QFile file(content);
    if (!loaded || !file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the font or the content did not load");
        return;
    }
    QImage canvas = card.copy();
    const std::optional<CardLines> lines = readShownCardLines(file, *loaded, canvas.height());
    if (!lines) {
        state.SkipWithError("the content did not read");
        return;
    }
    for (auto _ : state) {
        drawCardLines(canvas, *lines, *loaded, qRgb(255, 0, 0));
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

// The list made once in each iteration; reports the time per card.
void recipients(benchmark::State &state, const ListJob &job, const QString &folder)
{
    for (auto _ : state) {
        const std::optional<ListRun> run =
            makeList(QCoreApplication::applicationFilePath(), job, folder);
        if (!run) {
            state.SkipWithError("the cards were not written");
            return;
        }
        state.SetIterationTime(run->secondsPerCard);
    }
}

// The list as the floor's job and then as the figure's in each iteration (on one core and then on
// all cores, or into JPEG files and then into one PDF); reports the figure's time per card and
// keeps each pair. The two times of a pair rise and fall together with the disk's and the
// machine's pace, so that their ratio moves about half as much as either time.
void recipientsPaired(benchmark::State &state, const ListJob &oneCore, const ListJob &allCores,
                      const QString &folder, std::vector<Paired> &pairs, const char *floorCounter)
{
    const QString program = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        const std::optional<ListRun> floor = makeList(program, oneCore, folder);
        const std::optional<ListRun> run = floor ? makeList(program, allCores, folder) : floor;
        if (!run) {
            state.SkipWithError("the cards were not written");
            return;
        }
        state.SetIterationTime(run->secondsPerCard);
        state.counters[floorCounter] = floor->secondsPerCard * 1e3;
        pairs.push_back({run->secondsPerCard, floor->secondsPerCard});
    }
}

// What the list's cards cost beyond the same run's for one name: its times less that run's, per
// card after the first. What a run spends once (reading the list, decoding and encoding the
// background, drawing the shared lines, starting the threads) is left out on either side.
std::optional<ListRun> perCardBeyondOne(const QString &program, const ListJob &list,
                                        const ListJob &oneName, const QString &folder)
{
    const std::optional<ListRun> run = makeList(program, list, folder);
    const std::optional<ListRun> one = run ? makeList(program, oneName, folder) : run;
    if (!one || list.names <= oneName.names)
        return std::nullopt;
    const auto beyond = [&](double perCard, double onePerCard) {
        return (perCard * list.names - onePerCard * oneName.names) / (list.names - oneName.names);
    };
    return ListRun{beyond(run->secondsPerCard, one->secondsPerCard),
                   beyond(run->processorSecondsPerCard, one->processorSecondsPerCard),
                   run->peakKiB};
}

// What the scaling figure's iterations found, all cores against one core: the wall-clock time
// per card, and the processor time per card, which shows what working on many cores adds to
// the work itself, whatever share of the cores the machine leaves the list.
struct ScalingFigures
{
    std::vector<Paired> times;
    std::vector<Paired> processorTimes;
};

// The list on one core and then on all cores in each iteration, each beyond the same run for one
// name; reports all cores' wall-clock time per card and keeps each pair, one core's processor
// time per card as its floor.
void recipientsScaling(benchmark::State &state, const ListJob &list, const ListJob &oneName,
                       const QString &folder, ScalingFigures &figures)
{
    const QString program = QCoreApplication::applicationFilePath();
    const auto onCores = [](ListJob job, bool oneCore) {
        job.oneCore = oneCore;
        return job;
    };
    for (auto _ : state) {
        const std::optional<ListRun> oneCore =
            perCardBeyondOne(program, onCores(list, true), onCores(oneName, true), folder);
        const std::optional<ListRun> allCores =
            oneCore
                ? perCardBeyondOne(program, onCores(list, false), onCores(oneName, false), folder)
                : oneCore;
        if (!allCores) {
            state.SkipWithError("the cards were not written");
            return;
        }
        state.SetIterationTime(allCores->secondsPerCard);
        state.counters["one_core_ms"] = oneCore->secondsPerCard * 1e3;
        figures.times.push_back({allCores->secondsPerCard, oneCore->secondsPerCard});
        figures.processorTimes.push_back(
            {allCores->processorSecondsPerCard, oneCore->processorSecondsPerCard});
    }
}

// Two lists, one after the other, in each iteration; reports the second's time per card and keeps
// each pair, the first as its floor.
void listAgainstList(benchmark::State &state, const ListJob &floorList, const ListJob &list,
                     const QString &folder, std::vector<Paired> &pairs)
{
    const QString program = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        const std::optional<ListRun> floor = makeList(program, floorList, folder);
        const std::optional<ListRun> run = floor ? makeList(program, list, folder) : floor;
        if (!run) {
            state.SkipWithError("the cards were not written");
            return;
        }
        state.SetIterationTime(run->secondsPerCard);
        state.counters["floor_ms"] = floor->secondsPerCard * 1e3;
        pairs.push_back({run->secondsPerCard, floor->secondsPerCard});
    }
}

// What the long list's iterations found: its time per card and its peak memory, each against the
// median of the short lists' around it.
struct LongListFigures
{
    std::vector<Paired> times;
    std::vector<Paired> peaksKiB;
};

// The long list between three short ones on either side, each on all cores; reports the long
// list's time per card.
void longList(benchmark::State &state, const ListJob &shortList, const ListJob &longOne,
              const QString &folder, LongListFigures &figures)
{
    const QString program = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        std::vector<double> shortTimes;
        std::vector<double> shortPeaks;
        std::optional<ListRun> longRun;
        for (int step = 0; step < 7; ++step) {
            const bool middle = step == 3;
            const std::optional<ListRun> run =
                makeList(program, middle ? longOne : shortList, folder);
            if (!run) {
                state.SkipWithError("the cards were not written");
                return;
            }
            if (middle) {
                longRun = run;
            } else {
                shortTimes.push_back(run->secondsPerCard);
                shortPeaks.push_back(double(run->peakKiB));
            }
        }
        const double shortTime = *median(shortTimes);
        state.SetIterationTime(longRun->secondsPerCard);
        state.counters["1k_names_us"] = shortTime * 1e6;
        figures.times.push_back({longRun->secondsPerCard, shortTime});
        figures.peaksKiB.push_back({double(longRun->peakKiB), *median(shortPeaks)});
    }
}

// A whole process each iteration, timed by `run`.
void wholeProcess(benchmark::State &state, const std::function<std::optional<double>()> &run)
{
    for (auto _ : state) {
        const std::optional<double> seconds = run();
        if (!seconds) {
            state.SkipWithError("the process failed");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

void addProcess(const char *name, std::function<std::optional<double>()> run)
{
    // Whole processes vary more than a loop inside one: ten starts each, interleaved with the
    // others, the fastest kept.
    benchmark::RegisterBenchmark(name, wholeProcess, std::move(run))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(10)
        ->ComputeStatistics("min", [](const std::vector<double> &values) {
            return *std::min_element(values.begin(), values.end());
        });
}

// The programs as a user starts them: on the X display the script provides, with Qt's default
// platform and whatever GL integration each program chooses itself.
ChildEnvironment asAUserStartsIt()
{
    return {{}, {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("QT_XCB_GL_INTEGRATION")}};
}

// Start-up, the one-card command and whole cards, each against its floor in a fresh process.
void addWholeProcesses(MapWatcher &watcher, const BenchInputs &in, const QDir &out)
{
    const QString program = QStringLiteral(NEWYEAR_CARD_PROGRAM);
    const QString data = QStringLiteral(SAMPLE_DATA_DIR);
    if (watcher.connected()) {
        addProcess("process/startup/window", [&watcher, program, data] {
            return watcher.timeToMap(program, {}, data, asAUserStartsIt(), 20);
        });
        addProcess("process/startup/bare_window", [&watcher, data] {
            return watcher.timeToMap(QStringLiteral(BARE_WINDOW_PROGRAM), {}, data,
                                     asAUserStartsIt(), 20);
        });
    }
    const auto render = [program, data](const QString &content, const QString &picture,
                                        const QString &font, const QString &card) {
        return [=]() -> std::optional<double> {
            // The last run's card is removed and its discard done before the clock starts: not
            // this card's cost.
            if ((QFile::exists(card) && !QFile::remove(card)) ||
                !syncFileSystem(QFileInfo(card).path()))
                return std::nullopt;
            return timeToExit(program,
                              {QStringLiteral("render"), QStringLiteral("--content"), content,
                               QStringLiteral("--background"), picture, QStringLiteral("--font"),
                               font, QStringLiteral("--output"), card},
                              data, asAUserStartsIt());
        };
    };
    const auto decodeOnce = [data](const QString &picture) {
        return [=] {
            return timeToExit(QStringLiteral(DECODE_ONCE_PROGRAM), {picture}, data,
                              asAUserStartsIt());
        };
    };
    addProcess("process/render/sample_card",
               render(QStringLiteral("contents/1.card"), QStringLiteral("bgimages/1.png"),
                      QStringLiteral("fonts/font.TTF"), out.filePath("sample.jpg")));
    addProcess("process/version", [program, data] {
        return timeToExit(program, {QStringLiteral("--version")}, data, asAUserStartsIt());
    });
    addProcess("process/render/photo_jpeg",
               render(in.shortContent, in.photoJpeg, in.font, out.filePath("photo-card.jpg")));
    addProcess("process/decode/photo_jpeg", decodeOnce(in.photoJpeg));
    addProcess("process/render/uhd_png",
               render(in.shortContent, in.uhdPng, in.font, out.filePath("uhd-card.jpg")));
    addProcess("process/decode/uhd_png", decodeOnce(in.uhdPng));
}

template <typename... Arguments> void add(const char *name, Arguments &&...arguments)
{
    benchmark::RegisterBenchmark(name, std::forward<Arguments>(arguments)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", [](const std::vector<double> &values) {
            return *std::min_element(values.begin(), values.end());
        });
}

// The child process of the memory figure: the window's idle size, then its peak after one
// generate, then its peak once the new preview has been painted.
int measurePeakMemory(const QStringList &paths)
{
    newyearCardGUI window;
    showSettled(window);
    setPaths(window, paths.value(0), paths.value(1), paths.value(2));
    resetPeakMemory();
    const std::optional<ResidentMemory> idle = residentMemory();
    window.generate();
    const std::optional<ResidentMemory> generated = residentMemory();
    QApplication::processEvents();
    const std::optional<ResidentMemory> painted = residentMemory();
    if (!idle || !generated || !painted || window.cardImage().isNull())
        return 1;
    std::cout << idle->peakKiB << ' ' << generated->peakKiB << ' ' << painted->peakKiB << '\n';
    return 0;
}

// Repetitions and interleaving that keep the run within a few minutes while letting the figure
// and its floor share whatever else the machine is doing; any of them can be given instead.
std::vector<char *> withDefaultFlags(int argc, char **argv)
{
    static char repetitions[] = "--benchmark_repetitions=10";
    static char minTime[] = "--benchmark_min_time=0.2";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    std::vector<char *> arguments(argv, argv + argc);
    for (char *flag : {repetitions, minTime, interleaving, aggregatesOnly}) {
        const std::size_t nameLength = std::strchr(flag, '=') - flag;
        bool given = false;
        for (int i = 1; i < argc; ++i)
            given = given || std::strncmp(argv[i], flag, nameLength) == 0;
        if (!given)
            arguments.push_back(flag);
    }
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    // The window is driven without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], peakMemoryFlag) == 0)
        return measurePeakMemory({argv[2], argv[3], argv[4]});
    if (argc > 1 && std::strcmp(argv[1], recipientListFlag) == 0)
        return timeRecipientList(QCoreApplication::arguments().mid(2));

    std::vector<char *> arguments = withDefaultFlags(argc, argv);
    int argumentCount = int(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(argumentCount, arguments.data()))
        return 2;

    QTemporaryDir folder;
    std::cerr << "Writing the pictures and content files into " << qPrintable(folder.path())
              << "...\n";
    const BenchInputs in = BenchInputs::write(folder.path());
    for (const QString &path :
         {in.hdPng, in.uhdPng, in.photoJpeg, in.shortContent, in.longContent, in.font}) {
        if (path.isEmpty() || !QFile::exists(path)) {
            std::cerr << "A benchmark input could not be written or found: " << qPrintable(path)
                      << '\n';
            return 1;
        }
    }
    const std::optional<QImage> uhdCard =
        composeCard(in.shortContent, in.uhdPng, in.font, QStringLiteral("red"), cardTextPixelSize);
    if (!uhdCard)
        return 1;
    const QDir out(folder.path());

    newyearCardGUI window;
    showSettled(window);

    add("floor/decode/hd_png", decodeAlone, in.hdPng);
    add("floor/decode/uhd_png", decodeAlone, in.uhdPng);
    add("floor/decode/photo_jpeg", decodeAlone, in.photoJpeg);
    add("floor/read/1m_lines", readAlone, in.longContent);
    add("floor/encode_jpeg/uhd", encodeDirect, *uhdCard,
        [](const QImage &card) { return encodeJpegDirect(card, 75); });
    add("floor/encode_png/uhd", encodeDirect, *uhdCard, encodePngDirect);
    add("floor/encode_jpeg_synced/uhd", encodeJpegDurably, *uhdCard, out.filePath("synced.jpg"));
    add("floor/write_bytes/uhd", writeBytes, *uhdCard, out.filePath("raw.bin"));

    add("compose/hd_png", compose, in.shortContent, in.hdPng, in.font);
    add("compose/uhd_png", compose, in.shortContent, in.uhdPng, in.font);
    add("compose/photo_jpeg", compose, in.shortContent, in.photoJpeg, in.font);
    add("compose/hd_png_1m_lines", compose, in.longContent, in.hdPng, in.font);

    add("generate/hd_png", generate, std::ref(window), in.shortContent, in.hdPng, in.font, false);
    add("generate/uhd_png", generate, std::ref(window), in.shortContent, in.uhdPng, in.font, false);
    add("generate/photo_jpeg", generate, std::ref(window), in.shortContent, in.photoJpeg, in.font,
        false);
    add("generate_and_paint/photo_jpeg", generate, std::ref(window), in.shortContent, in.photoJpeg,
        in.font, true);

    const std::optional<QImage> hdCard =
        composeCard(in.shortContent, in.hdPng, in.font, QStringLiteral("red"), cardTextPixelSize);
    if (!hdCard)
        return 1;
    add("floor/encode_jpeg/hd", encodeDirect, *hdCard,
        [](const QImage &card) { return encodeJpegDirect(card, 75); });
    add("floor/draw_lines/hd", drawLines, *hdCard, in.namedContent, in.font);
    const QString cards = out.filePath("cards/{n}-{name}.jpg");
    const auto listJob = [&in, &cards](const QString &picture, const QString &names, int count,
                                       bool oneCore) {
        return ListJob{in.namedContent, picture, in.font, names, count, cards, oneCore};
    };
    const ListJob hdList = listJob(in.hdPng, in.recipients, 1000, true);
    // A whole list is slow enough to need neither more iterations nor ten repetitions.
    const auto wholeLists = [](benchmark::internal::Benchmark *benchmark, int repetitions) {
        benchmark->UseManualTime()
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->ComputeStatistics("min", [](const std::vector<double> &values) {
                return *std::min_element(values.begin(), values.end());
            });
    };
    wholeLists(benchmark::RegisterBenchmark("recipients/hd_png/one_core", recipients, hdList,
                                            folder.path())
                   ->Unit(benchmark::kMillisecond),
               5);
    std::vector<Paired> allCorePairs;
    wholeLists(benchmark::RegisterBenchmark("recipients/hd_png/all_cores", recipientsPaired, hdList,
                                            listJob(in.hdPng, in.recipients, 1000, false),
                                            folder.path(), std::ref(allCorePairs), "one_core_ms")
                   ->Unit(benchmark::kMillisecond),
               5);
    // How the list's work spreads over the cores, with the disk left out: 10,000 cards into a
    // folder held in memory, where syncing a file costs nothing, so that the disk's pace, which
    // no number of cores changes, is not taken for the cores'. recipients_all_cores keeps the
    // disk in.
    const QString inMemory = memoryFolder();
    if (inMemory.isEmpty())
        std::cerr << "No folder in memory (/dev/shm): the scaling figure's cards go to the disk.\n";
    const QTemporaryDir scalingCards((inMemory.isEmpty() ? folder.path() : inMemory) +
                                     QStringLiteral("/card-bench-XXXXXX"));
    const QString scalingOutput = QDir(scalingCards.path()).filePath("cards/{n}-{name}.jpg");
    ScalingFigures scalingFigures;
    wholeLists(benchmark::RegisterBenchmark(
                   "recipients/hd_png/scaling", recipientsScaling,
                   ListJob{in.namedContent, in.hdPng, in.font, in.tenThousandNames, 10'000,
                           scalingOutput, false},
                   ListJob{in.namedContent, in.hdPng, in.font, in.oneName, 1, scalingOutput, false},
                   folder.path(), std::ref(scalingFigures))
                   ->Unit(benchmark::kMillisecond),
               5);
    // The same list into one PDF, against it into JPEG files, both on all cores.
    std::vector<Paired> pdfPairs;
    const ListJob pdfList{in.namedContent,
                          in.hdPng,
                          in.font,
                          in.recipients,
                          1000,
                          out.filePath("pdf/cards.pdf"),
                          false};
    wholeLists(benchmark::RegisterBenchmark("recipients/hd_png/one_pdf", recipientsPaired,
                                            listJob(in.hdPng, in.recipients, 1000, false), pdfList,
                                            folder.path(), std::ref(pdfPairs), "jpeg_files_ms")
                   ->Unit(benchmark::kMillisecond),
               5);
    // A card costs what its text changes: four times the picture, about the same time a card.
    std::vector<Paired> largeBackgroundPairs;
    wholeLists(benchmark::RegisterBenchmark("recipients/uhd_jpeg/one_core", listAgainstList,
                                            listJob(in.hdJpeg, in.recipients, 1000, true),
                                            listJob(in.uhdJpeg, in.recipients, 1000, true),
                                            folder.path(), std::ref(largeBackgroundPairs))
                   ->Unit(benchmark::kMillisecond),
               5);
    // Eleven lines the same on every card against the name's line alone.
    std::vector<Paired> constantLinePairs;
    wholeLists(benchmark::RegisterBenchmark(
                   "recipients/hd_png/constant_lines", listAgainstList,
                   ListJob{in.nameLine, in.hdPng, in.font, in.recipients, 1000, cards, true},
                   hdList, folder.path(), std::ref(constantLinePairs))
                   ->Unit(benchmark::kMillisecond),
               5);
    // 100,000 cards from the 1920 x 1080 picture would take over five minutes and 12 GB; from a
    // 320 x 180 one about a minute and under a gigabyte.
    const ListJob manyNames = listJob(in.smallPng, in.manyNames, 100'000, false);
    LongListFigures longListFigures;
    wholeLists(benchmark::RegisterBenchmark("recipients/small_png/100k_names", longList,
                                            listJob(in.smallPng, in.recipients, 1000, false),
                                            manyNames, folder.path(), std::ref(longListFigures))
                   ->Unit(benchmark::kMicrosecond),
               1);

    // The X display the script started for the start-up figures; without one they are missing.
    MapWatcher watcher(qgetenv("NEWYEAR_BENCH_DISPLAY"));
    if (!watcher.connected())
        std::cerr << "No X display in NEWYEAR_BENCH_DISPLAY: no start-up figures.\n";
    addWholeProcesses(watcher, in, out);

    add("save/jpeg", save, *uhdCard, out.filePath("card.jpg"));
    add("save/png", save, *uhdCard, out.filePath("card.png"));
    add("save/bmp", save, *uhdCard, out.filePath("card.bmp"));

    RatioTable table({
        {"compose_1080p", "compose/hd_png", {"floor/decode/hd_png"}, 1.0},
        {"compose_4k", "compose/uhd_png", {"floor/decode/uhd_png"}, 1.0},
        {"compose_photo", "compose/photo_jpeg", {"floor/decode/photo_jpeg"}, 1.2},
        {"compose_1m_lines",
         "compose/hd_png_1m_lines",
         {"floor/decode/hd_png", "floor/read/1m_lines"},
         1.5},
        {"generate_1080p", "generate/hd_png", {"floor/decode/hd_png"}, 1.5},
        {"generate_4k", "generate/uhd_png", {"floor/decode/uhd_png"}, 1.5},
        {"generate_photo", "generate/photo_jpeg", {"floor/decode/photo_jpeg"}, 1.5},
        {"generate_and_paint_photo",
         "generate_and_paint/photo_jpeg",
         {"floor/decode/photo_jpeg"},
         0},
        // A card costs what its name changes: 0.35 of the 1.06 it was when every card was drawn
        // and encoded whole.
        {"recipients_one_core",
         "recipients/hd_png/one_core",
         {"floor/encode_jpeg/hd", "floor/draw_lines/hd"},
         0.37},
        {"startup_window", "process/startup/window", {"process/startup/bare_window"}, 0.8},
        {"render_sample_card", "process/render/sample_card", {"process/version"}, 2.5},
        // Guards against a slower card. The photo's card sits at the 0.80 wanted, its decoder and
        // its encoder each busy on a core of their own; the PNG's waits on zlib's inflate.
        {"render_photo", "process/render/photo_jpeg", {"process/decode/photo_jpeg"}, 1.0},
        {"render_4k", "process/render/uhd_png", {"process/decode/uhd_png"}, 1.0},
        {"save_jpeg", "save/jpeg", {"floor/encode_jpeg/uhd"}, 1.2},
        {"save_jpeg_synced", "save/jpeg", {"floor/encode_jpeg_synced/uhd"}, 0},
        {"save_png", "save/png", {"floor/encode_png/uhd"}, 0},
        {"save_bmp", "save/bmp", {"floor/write_bytes/uhd"}, 0},
    });
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();

    std::cerr << "Measuring the memory of one generate in a separate process...\n";
    const std::optional<QVector<qint64>> memory =
        measureInChild(QCoreApplication::applicationFilePath(),
                       {peakMemoryFlag, in.shortContent, in.photoJpeg, in.font}, folder.path());
    if (memory && memory->size() == 3) {
        const double cardMB = 6000.0 * 4000 * 3 / 1e6;
        const auto aboveIdleMB = [&](int step) {
            return ((*memory)[step] - (*memory)[0]) * 1024 / 1e6;
        };
        table.addMeasured("peak_memory_photo", "memory/generate/photo_jpeg", aboveIdleMB(1),
                          "RGB888 6000x4000 card", cardMB, "MB", 4.0);
        table.addMeasured("peak_memory_painted_photo", "memory/generate_and_paint/photo_jpeg",
                          aboveIdleMB(2), "RGB888 6000x4000 card", cardMB, "MB", 0);
    }
    const std::optional<Paired> allCores = medianPair(allCorePairs);
    if (allCores)
        table.addMeasured("recipients_all_cores", "recipients/hd_png/all_cores",
                          allCores->value * 1e3, "recipients/hd_png/one_core, same pair",
                          allCores->floor * 1e3, "ms", 0.6);
    const std::optional<Paired> scaling = medianPair(scalingFigures.times);
    const std::optional<Paired> scalingWork = medianPair(scalingFigures.processorTimes);
    if (scaling && scalingWork) {
        // All cores' wall-clock time a card, times the cores, against one core's processor time
        // a card: at most 1.25, an efficiency of at least 0.8.
        const int cores = usableCores();
        table.addMeasured(
            "recipients_scaling", "recipients/hd_png/scaling x " + std::to_string(cores) + " cores",
            scaling->value * 1e3 * cores, "one core, same pair", scaling->floor * 1e3, "ms", 1.25);
        table.addMeasured("recipients_scaling_work", "processor time, all cores",
                          scalingWork->value * 1e3, "processor time, one core, same pair",
                          scalingWork->floor * 1e3, "ms", 0);
    }
    const std::optional<Paired> largeBackground = medianPair(largeBackgroundPairs);
    if (largeBackground)
        table.addMeasured("recipients_large_background", "recipients/uhd_jpeg/one_core",
                          largeBackground->value * 1e3, "recipients/hd_jpeg/one_core, same pair",
                          largeBackground->floor * 1e3, "ms", 1.6);
    const std::optional<Paired> constantLines = medianPair(constantLinePairs);
    if (constantLines)
        table.addMeasured("recipients_constant_lines", "recipients/hd_png/constant_lines",
                          constantLines->value * 1e3, "recipients/hd_png/name_line, same pair",
                          constantLines->floor * 1e3, "ms", 1.15);
    const std::optional<Paired> onePdf = medianPair(pdfPairs);
    if (onePdf)
        // Cards per second at least 0.9 of those into JPEG files.
        table.addMeasured("recipients_one_pdf", "recipients/hd_png/one_pdf", onePdf->value * 1e3,
                          "the list into JPEG files, same pair", onePdf->floor * 1e3, "ms",
                          1 / 0.9);
    const std::optional<Paired> longTimes = medianPair(longListFigures.times);
    const std::optional<Paired> longPeaks = medianPair(longListFigures.peaksKiB);
    const qint64 longListBytes = QFileInfo(in.manyNames).size();
    if (longTimes && longPeaks) {
        // Cards per second at least 0.9 of the short list's.
        table.addMeasured("recipients_100k_names", "recipients/small_png/100k_names",
                          longTimes->value * 1e6, "recipients/small_png/1k_names, median of 6",
                          longTimes->floor * 1e6, "us", 1 / 0.9);
        table.addMeasured("peak_memory_100k_names_whole", "memory/recipients/100k_names",
                          longPeaks->value * 1024 / 1e6, "memory/recipients/1k_names, median of 6",
                          longPeaks->floor * 1024 / 1e6, "MB", 0);
        // What grows with the list, per name: the short lists' peak holds the process, the
        // picture and the cards in flight, which are the same for both.
        const double names = manyNames.names;
        table.addMeasured("peak_memory_100k_names", "memory/100k_names above 1k, per name",
                          (longPeaks->value - longPeaks->floor) * 1024 / names,
                          "the list's bytes, per name", double(longListBytes) / names, "B", 2.0);
    }
    const bool complete = table.print(std::cout);
    return complete && memory && allCores && scaling && scalingWork && largeBackground &&
                   constantLines && onePdf && longTimes && longPeaks
               ? 0
               : 1;
}

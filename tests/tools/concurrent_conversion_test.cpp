// The engine on several threads at once, as rastrel-convert -j uses it: every file of the
// public bitmap suite, in every variant, converted by eight threads side by side, must give
// what one thread alone gives, output bytes and outcome alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rastrel/convert_file.h"
#include "rastrel/unique_file.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> SuiteFiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(RASTREL_BMPSUITE)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bmp")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Conversion {
    std::string input;
    int format;
};

struct Result {
    ConversionOutcome outcome;
    std::vector<std::uint8_t> output;
};

std::string OutputName(const TempDir& folder, std::size_t index) {
    return folder.File(std::to_string(index) + ".pnm");
}

Result ConvertOne(const Conversion& conversion, const std::string& output) {
    Result result;
    result.outcome = ConvertFileTo(conversion.input.c_str(), output.c_str(), conversion.format, 100);
    result.output = ReadBytes(output);
    return result;
}

// A stream conversion as well: the filter's path through the engine, with its own reader.
Result ConvertOneStream(const Conversion& conversion, const std::string& outputName) {
    Result result;
    {
        UniqueFile input(std::fopen(conversion.input.c_str(), "rb"));
        UniqueFile output(std::fopen(outputName.c_str(), "wb"));
        if (!input || !output) {
            ADD_FAILURE() << "cannot open " << conversion.input << " or " << outputName;
            return result;
        }
        result.outcome = ConvertStream(input.get(), output.get(), conversion.format, 100);
    }
    result.output = ReadBytes(outputName);
    return result;
}

void ExpectSame(const Result& actual, const Result& expected, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(actual.outcome.failure, expected.outcome.failure);
    EXPECT_EQ(actual.outcome.detail, expected.outcome.detail);
    EXPECT_EQ(actual.outcome.height, expected.outcome.height);
    EXPECT_EQ(actual.outcome.rowsSupplied, expected.outcome.rowsSupplied);
    if (expected.outcome.Converted()) {
        EXPECT_TRUE(actual.output == expected.output) << "other bytes";
    }
}

TEST(ConcurrentConversion, EightThreadsGiveWhatOneGives) {
    std::vector<Conversion> conversions;
    for (const std::string& file : SuiteFiles()) {
        for (int format = 1; format <= 6; ++format)
            conversions.push_back({file, format});
    }
    ASSERT_GT(conversions.size(), 300u);

    TempDir alone;
    std::vector<Result> expected;
    for (std::size_t i = 0; i < conversions.size(); ++i)
        expected.push_back(ConvertOne(conversions[i], OutputName(alone, i)));
    ASSERT_TRUE(
        std::any_of(expected.begin(), expected.end(), [](const Result& r) { return r.outcome.Converted(); }));

    constexpr std::size_t kThreads = 8;
    std::vector<std::unique_ptr<TempDir>> folders;
    for (std::size_t t = 0; t < kThreads; ++t)
        folders.push_back(std::make_unique<TempDir>());
    std::vector<std::vector<Result>> files(kThreads, std::vector<Result>(conversions.size()));
    std::vector<std::vector<Result>> streams(kThreads, std::vector<Result>(conversions.size()));
    std::latch start(kThreads);
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();  // all at once, for as much overlap as there can be
                // Each thread starts elsewhere in the list: different files meet, and the same.
                for (std::size_t step = 0; step < conversions.size(); ++step) {
                    const std::size_t i = (step + t * conversions.size() / kThreads) % conversions.size();
                    files[t][i] = ConvertOne(conversions[i], OutputName(*folders[t], i));
                    // One variant of each file through a stream: the reader is the part it adds.
                    if (i % 7 == 0)
                        streams[t][i] = ConvertOneStream(conversions[i], folders[t]->File("stream.pnm"));
                }
            });
        }
    }
    for (std::size_t t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < conversions.size(); ++i) {
            const std::string what = "thread " + std::to_string(t) + ", " + conversions[i].input + " as P" +
                                     std::to_string(conversions[i].format);
            ExpectSame(files[t][i], expected[i], what);
            if (i % 7 == 0) ExpectSame(streams[t][i], expected[i], what + " from a stream");
        }
    }
}

}  // namespace

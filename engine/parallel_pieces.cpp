#include "parallel_pieces.h"

#include "kept_threads.h"
#include "stream_seams.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kMostHelpers = 8;
// Below this many pieces, starting the threads and building their encoders costs about what
// they would save.
constexpr std::size_t kFewestPieces = 32;

std::atomic<unsigned> runningConversions{0};
std::atomic<int> fixedHelpers{-1};

// A helper's room for the text of a piece: what the pieces are cut to (pnm_encoder.h), and what
// the encoder asks to have free after the last pixel. A piece that needs more (a row wider than a
// piece) makes it grow.
constexpr std::size_t kFirstTextBytes = kPieceTextBytes + 4096;

// One helper's place: what it has converted, until this thread has written it. Each place has
// its own signal, so that a piece made or written wakes the one thread waiting for it, not all
// of them (with one signal for all, the waking took a third of the processors' time).
struct Slot {
    const PnmOutput* text = nullptr;  // while ready
    bool ready = false;
    ConversionFailure failure = ConversionFailure::None;
    int error = 0;
    std::condition_variable changed;
};

class SideBySide {
public:
    SideBySide(const PieceRun& run, unsigned helpers, const PnmEncoder& encoder)
        : run_(run), encoder_(encoder), slots_(helpers) {}

    ConversionFailure Run(PnmOutput& output, int& systemError, bool& started) {
        std::vector<KeptThread> threads;
        started = true;
        try {
            threads.reserve(slots_.size());
            for (std::size_t s = 0; s < slots_.size(); ++s)
                threads.emplace_back([this, s] { Help(s); });
        } catch (const std::system_error&) {
            started = false;
        } catch (const std::bad_alloc&) {
            started = false;
        }
        ConversionFailure failure = ConversionFailure::None;
        if (started) failure = WriteInOrder(output, systemError);
        Stop();
        for (KeptThread& t : threads)
            t.join();
        return failure;
    }

private:
    ConversionFailure WriteInOrder(PnmOutput& output, int& systemError) {
        for (std::size_t piece = 0; piece < run_.pieces; ++piece) {
            Slot& slot = slots_[piece % slots_.size()];
            std::unique_lock<std::mutex> lock(mutex_);
            slot.changed.wait(lock, [&] { return slot.ready; });
            if (slot.failure != ConversionFailure::None) {
                systemError = slot.error;
                return slot.failure;
            }
            // The helper leaves its text alone until it is told the text is written.
            lock.unlock();
            output.Put(slot.text->Bytes(), slot.text->Size());
            lock.lock();
            slot.ready = false;
            slot.changed.notify_one();
        }
        return ConversionFailure::None;
    }

    void Stop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (Slot& slot : slots_)
            slot.changed.notify_all();
    }

    // Helper s converts pieces s, s + helpers and so on. Its converter, encoder and text are made
    // and given back on its own thread, so that their blocks go back to its own shelf.
    void Help(std::size_t s) {
        Slot& slot = slots_[s];
        std::unique_ptr<PieceConverter> converter;
        std::unique_ptr<PnmOutput> text;
        std::unique_ptr<PnmEncoder> encoder;
        ConversionFailure failure = ConversionFailure::None;
        int error = 0;
        try {
            converter = run_.makeConverter();
            text = std::make_unique<PnmOutput>(PnmOutput::InMemory{kFirstTextBytes});
            if (!converter || text->OutOfMemory()) throw std::bad_alloc();
            encoder = encoder_.TwinInto(*text);
        } catch (const std::bad_alloc&) {
            failure = ConversionFailure::OutOfMemory;
        }
        for (std::size_t piece = s; piece < run_.pieces; piece += slots_.size()) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                slot.changed.wait(lock, [&] { return !slot.ready || stopping_; });
                if (stopping_) break;
            }
            if (failure == ConversionFailure::None) {
                try {
                    text->Clear();
                    encoder->ContinueAt(run_.firstPixel(piece));
                    failure = converter->Convert(piece, *encoder, error);
                } catch (const std::bad_alloc&) {  // the text could not grow
                    failure = ConversionFailure::OutOfMemory;
                }
            }
            const std::lock_guard<std::mutex> lock(mutex_);
            slot.text = text.get();
            slot.failure = failure;
            slot.error = error;
            slot.ready = true;
            slot.changed.notify_one();
            if (failure != ConversionFailure::None) break;
        }
        // The last text stays until it is written.
        std::unique_lock<std::mutex> lock(mutex_);
        slot.changed.wait(lock, [&] { return !slot.ready || stopping_; });
    }

    const PieceRun& run_;
    const PnmEncoder& encoder_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    bool stopping_ = false;
};

}  // namespace

unsigned PieceHelpers(std::size_t pieces) {
    const int fixed = fixedHelpers.load();
    if (fixed >= 0)
        return static_cast<unsigned>(std::min<std::size_t>(static_cast<std::size_t>(fixed), pieces));
    if (pieces < kFewestPieces) return 0;
    // This thread writes the texts and the output's own thread the file: the helpers take the
    // processors' share of this conversion that is left, where it is two or more.
    const unsigned processors = std::thread::hardware_concurrency();
    const unsigned running = std::max(1u, runningConversions.load());
    const unsigned share = processors / running;
    if (share < 3) return 0;
    return static_cast<unsigned>(std::min<std::size_t>({share - 1, kMostHelpers, pieces / 2}));
}

void UsePieceHelpers(int helpers) {
    fixedHelpers.store(helpers);
}

RunningConversion::RunningConversion() {
    ++runningConversions;
}

RunningConversion::~RunningConversion() {
    --runningConversions;
}

ConversionFailure ConvertPiecesSideBySide(const PieceRun& run, unsigned helpers, PnmEncoder& encoder,
                                          int& systemError, bool& started) {
    SideBySide sideBySide(run, helpers, encoder);
    return sideBySide.Run(encoder.Output(), systemError, started);
}

// A count read from a damaged file makes no room beyond what the file's bytes could fill: the
// reading refuses the file having taken about the file's size, not the count's worth of records.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/archive.h"
#include "records/event.h"
#include "support/heap_hooks.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_taken{0}, g_peak{0};

}  // namespace

bool HeapTake(void* p) {
    if (g_counting.load(std::memory_order_relaxed)) {
        const int64_t now = g_taken += int64_t(malloc_usable_size(p));
        for (int64_t peak = g_peak; now > peak && !g_peak.compare_exchange_weak(peak, now);) {
        }
    }
    return true;
}

void HeapGive(void* p) {
    if (g_counting.load(std::memory_order_relaxed)) g_taken -= int64_t(malloc_usable_size(p));
}

TEST(DamagedCount, ARefusedReadingTakesNoMoreThanTheFile) {
    // A count of texts as large as the bytes left, then a first text whose length runs past the end.
    const uint32_t count = 1000000;
    std::vector<uint8_t> texts = {0xFF, 0xFF};
    texts.insert(texts.end(), {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)});
    texts.insert(texts.end(), count, 0xFF);
    std::vector<uint8_t> event(12, 0);  // the date: its status and its value
    event.insert(event.end(), texts.begin(), texts.end());
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        std::function<void(CArchive&)> read;
    } cases[] = {
        {"an event's parameters", event,
         [](CArchive& ar) {
             CEventValue value;
             value.Serialize(ar);
         }},
        {"a list of texts", texts,
         [](CArchive& ar) {
             std::vector<WString> items;
             SerializeStringArray(ar, items);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CArchive ar{std::span<const uint8_t>(c.bytes)};
        g_taken = g_peak = 0;
        g_counting = true;
        bool refused = false;
        try {
            c.read(ar);
        } catch (const CArchiveException&) {
            refused = true;
        }
        g_counting = false;
        EXPECT_TRUE(refused);
        EXPECT_LE(g_peak.load(), int64_t(2 * c.bytes.size()));
    }
}

#include "document/core/xml_exchange.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "document/core/sheep_doc.h"
#include "platform/archive.h"
#include "platform/host.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "records/address.h"
#include "records/sheep.h"
#include "records/xml_object.h"

const char kCvlXmlNamespace[] = CVL_XML_NAMESPACE;

WString CvlXmlNamespace() {
    return Utf8ToW(kCvlXmlNamespace);
}

uint64_t CvlProgramFileVersion() {
    const uint64_t ms = (uint64_t(CVL_VERSION_MAJOR) << 16) | uint64_t(CVL_VERSION_MINOR);
    const uint64_t ls = (uint64_t(CVL_VERSION_PATCH) << 16) | uint64_t(CVL_VERSION_TWEAK);
    return (ms << 32) | ls;
}

namespace {

constexpr size_t kFlushSize = 1 << 20;

// The animals a worker makes at a time (some hundreds of kilobytes of XML), and the blocks each
// worker may have handed out and not yet written: what is in memory stays a few megabytes.
constexpr size_t kBlockAnimals = 256;
constexpr size_t kBlocksPerWorker = 3;
// Fewer animals are made on the calling thread: starting threads would cost more.
constexpr int kThreadedFrom = int(2 * kBlockAnimals);
// How far ahead the calling thread fetches the animals whose criteria it tests.
constexpr int kFetchAhead = 4;

int DefaultWorkers() {
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// Keys 4..1024 are the program's own; the plug-in's are 1025..32767 (compared as a signed 16-bit
// number, so nothing above).
bool IsPlugInDetail(uint16_t key) {
    return static_cast<int16_t>(key) >= 1025;
}

}  // namespace

std::string WriteXMLHeader(const WString* stylesheet) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    if (stylesheet)
        s += "<?xml-stylesheet type=\"text/xsl\" href=\"" + CXMLObject::EncodeUTF8(*stylesheet, false) +
             "\"?>\r\n";
    s += std::string("<Corvalen xmlns=\"") + kCvlXmlNamespace + "\">";
    return s;
}

const std::string& GetXMLFooter() {
    static const std::string footer = "</Corvalen>\r\n";
    return footer;
}

std::string WriteDefinitionXML(const CSheepDoc& doc) {
    auto escaped = [](WStringView text) { return CXMLObject::EncodeUTF8(text, false); };
    std::string s = "<Definition>\r\n";
    if (WString v = doc.GetDocString(FARM_BREED); !v.empty()) s += "<Breed>" + escaped(v) + "</Breed>\r\n";
    if (WString v = doc.GetDocString(FARM_ADDRESS); !v.empty())
        s += "<Post>" + CXMLObject::MakeCDATA(escaped(v)) + "</Post>\r\n";
    if (WString v = doc.GetDocString(FARM_TELEPHONE); !v.empty())
        s += "<Telephone>" + escaped(v) + "</Telephone>\r\n";
    if (WString v = doc.GetDocString(FARM_FAX); !v.empty()) s += "<Fax>" + escaped(v) + "</Fax>\r\n";
    s += "<AppVersion>" + std::to_string(static_cast<int64_t>(CvlProgramFileVersion())) + "</AppVersion>\r\n";
    s += "<DllVersion>" + std::to_string(static_cast<int64_t>(doc.GetBreedPlugIn().GetVersion())) +
         "</DllVersion>\r\n";
    const WString unit = CRegistrySettings::GetString(HKEY_CURRENT_USER, u"Settings", u"Unit", u"lb");
    s += "<DisplayWeightUnit>" + escaped(unit) + "</DisplayWeightUnit>\r\n";
    for (const auto& [key, value] : doc.GetFarmDetails()) {
        if (!IsPlugInDetail(key) || value.empty()) continue;
        s += "<Attribute ID=\"" + std::to_string(key) + "\">" + escaped(value) + "</Attribute>\r\n";
    }
    s += "</Definition>\r\n";
    return s;
}

// Makes blocks of consecutive animals' elements on worker threads, each worker with its own address
// keys, pictures and names, while the calling thread hands the blocks out in document order and
// writes each through the sink once it and those before it are done. Its end, by Finish or by an
// exception, stops and joins the workers; an exception of a worker is thrown where its block would
// have been written.
class CXmlFlockWriter::CWorkers {
public:
    CWorkers(CXmlFlockWriter& writer, int threads);
    ~CWorkers() { Stop(); }
    CWorkers(const CWorkers&) = delete;
    CWorkers& operator=(const CWorkers&) = delete;

    // False when no thread could be had.
    bool Started() const { return !m_workers.empty(); }
    void Add(CSheep* sheep);
    // Writes the rest, then enters the workers' address keys and pictures in the writer's.
    void Finish();

private:
    struct Block {
        std::vector<CSheep*> sheep;
        std::string text;
        std::exception_ptr error;
        bool done = false;
    };
    struct Worker {
        explicit Worker(CEventXmlNames& shared) : names(shared) {}
        CAddressKeySet addressKeys;
        std::map<WString, WString> pictures;
        CEventXmlNames names;
        std::thread thread;
    };

    void Run(Worker& worker);
    Block& Open() { return m_blocks[m_handedOut % m_blocks.size()]; }
    void HandOut();
    // Writes the done blocks at the head of the order; with wait, waits for the first of them.
    void WriteDone(bool wait);
    void Stop();

    CXmlFlockWriter& m_writer;
    // The calling thread's, which the workers convert the stamps with.
    const long m_utcOffset;
    std::vector<Block> m_blocks;  // a ring: block n is m_blocks[n % size]
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_work;  // a block handed out, or stop
    std::condition_variable m_done;  // a block done
    // Counts of blocks, each at most the one before: m_taken and m_stop are guarded by m_mutex, as is
    // m_handedOut, which only the calling thread changes; m_written is the calling thread's.
    size_t m_handedOut = 0, m_taken = 0, m_written = 0;
    bool m_stop = false;
};

CXmlFlockWriter::CWorkers::CWorkers(CXmlFlockWriter& writer, int threads)
    : m_writer(writer), m_utcOffset(COleDateTime::UtcOffsetNow()), m_blocks(size_t(threads) * kBlocksPerWorker) {
    m_workers.reserve(size_t(threads));
    try {
        for (int i = 0; i < threads; ++i) {
            auto worker = std::make_unique<Worker>(m_writer.m_names);
            try {
                worker->thread = std::thread([this, w = worker.get()] { Run(*w); });
            } catch (const std::system_error&) {
                break;  // the threads there are do the work
            }
            m_workers.push_back(std::move(worker));
        }
    } catch (...) {
        Stop();
        throw;
    }
}

void CXmlFlockWriter::CWorkers::Run(Worker& worker) {
    CUtcOffsetHold offset(m_utcOffset);
    std::map<WString, WString>* pictures = m_writer.m_pPictures ? &worker.pictures : nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return m_stop || m_taken < m_handedOut; });
        if (m_stop) return;
        Block& block = m_blocks[m_taken++ % m_blocks.size()];
        lock.unlock();
        try {
            for (size_t i = 0; i < block.sheep.size(); ++i) {
                PrefetchForStoring(block.sheep, i);
                block.sheep[i]->AppendXML(block.text, m_writer.m_excluded, worker.addressKeys, pictures,
                                          &worker.names);
            }
        } catch (...) {
            block.error = std::current_exception();
        }
        lock.lock();
        block.done = true;
        m_done.notify_one();
    }
}

void CXmlFlockWriter::CWorkers::Add(CSheep* sheep) {
    Block& block = Open();
    block.sheep.push_back(sheep);
    if (block.sheep.size() == kBlockAnimals) HandOut();
}

void CXmlFlockWriter::CWorkers::HandOut() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_handedOut;
    }
    m_work.notify_one();
    // The next block takes the place of the oldest that is not written: when every place is taken,
    // that one is waited for.
    WriteDone(m_handedOut - m_written == m_blocks.size());
}

void CXmlFlockWriter::CWorkers::WriteDone(bool wait) {
    while (m_written < m_handedOut) {
        Block& block = m_blocks[m_written % m_blocks.size()];
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (wait)
                m_done.wait(lock, [&] { return block.done; });
            else if (!block.done)
                return;
        }
        wait = false;
        if (block.error) std::rethrow_exception(block.error);
        m_writer.m_sink(block.text);
        block.sheep.clear();
        block.text.clear();
        block.done = false;
        ++m_written;
    }
}

void CXmlFlockWriter::CWorkers::Finish() {
    if (!Open().sheep.empty()) HandOut();
    while (m_written < m_handedOut) WriteDone(true);
    Stop();
    for (const auto& worker : m_workers) {
        m_writer.m_addressKeys.merge(worker->addressKeys);
        if (m_writer.m_pPictures) m_writer.m_pPictures->merge(worker->pictures);
    }
}

void CXmlFlockWriter::CWorkers::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    for (const auto& worker : m_workers)
        if (worker->thread.joinable()) worker->thread.join();
}

CXmlFlockWriter::CXmlFlockWriter(const CSheepDoc& doc, Sink sink, std::map<WString, WString>* pictures)
    : m_doc(doc), m_sink(std::move(sink)), m_pPictures(pictures), m_nWorkers(DefaultWorkers()) {
    GetExcludedXMLEvents(m_excluded);
    m_buffer.reserve(kFlushSize + kFlushSize / 4);
}

CXmlFlockWriter::~CXmlFlockWriter() = default;

void CXmlFlockWriter::Put(std::string_view text) {
    m_buffer.append(text);
    if (m_buffer.size() >= kFlushSize) Flush();
}

void CXmlFlockWriter::Flush() {
    if (m_buffer.empty()) return;
    m_sink(m_buffer);
    m_buffer.clear();
}

void CXmlFlockWriter::Begin(const WString* stylesheet) {
    Put(WriteXMLHeader(stylesheet));
    Put(WriteDefinitionXML(m_doc));
}

void CXmlFlockWriter::WriteSheep(CSheep& sheep) {
    sheep.AppendXML(m_buffer, m_excluded, m_addressKeys, m_pPictures, &m_names);
    if (m_buffer.size() >= kFlushSize) Flush();
    ++m_nSheep;
}

void CXmlFlockWriter::WriteMatching(const CCriteria& criteria, bool progress) {
    CCvlHost& host = CvlGetHost();
    std::optional<CWorkers> workers;
    if (m_nWorkers > 1 && m_doc.GetSheepCount() >= kThreadedFrom) {
        // What is in the buffer goes before the workers' blocks.
        Flush();
        workers.emplace(*this, m_nWorkers);
        if (!workers->Started()) workers.reset();
    }
    const int count = m_doc.GetSheepCount();
    for (int i = 0; i < count; ++i) {
        // The animals lie scattered in memory: the writer would wait on each. The workers fetch
        // what they write; here only what the criteria read.
        if (!workers)
            m_doc.PrefetchForWriting(i);
        else if (i + kFetchAhead < count)
            PrefetchMemory(m_doc.GetSheepAt(i + kFetchAhead), sizeof(CSheep));
        CSheep* sheep = m_doc.GetSheepAt(i);
        if (progress) host.StepProgress();
        bool matches = false;
        {
            // A criterion may ask the plug-in, which the workers ask for names.
            std::lock_guard<std::mutex> lock(m_names.PlugInLock());
            matches = sheep->MatchesCriteria(criteria);
        }
        if (!matches) continue;
        if (workers) {
            workers->Add(sheep);
            ++m_nSheep;
        } else {
            WriteSheep(*sheep);
        }
    }
    if (workers) workers->Finish();
}

void CXmlFlockWriter::End() {
    for (const auto& [key, unused] : m_addressKeys) {
        if (CAddress* address = m_doc.LookupAddress(key)) Put(address->WriteXML());
    }
    Put(GetXMLFooter());
    Flush();
}

std::string WriteFlockXML(CSheepDoc& doc, bool progress) {
    std::string text;
    // Pictures are referred to in the export's image folder, as the file export gives them; nothing
    // is copied.
    std::map<WString, WString> pictures;
    CXmlFlockWriter writer(
        doc, [&](std::string_view block) { text.append(block); }, &pictures);
    writer.Begin();
    writer.WriteMatching(*doc.GetCriteria(), progress);
    writer.End();
    return text;
}

std::string WriteSheepXML(const CSheepDoc& doc, CSheep* sheep) {
    std::string text;
    CXmlFlockWriter writer(doc, [&](std::string_view block) { text.append(block); });
    writer.Begin();
    if (sheep) writer.WriteSheep(*sheep);
    writer.End();
    return text;
}

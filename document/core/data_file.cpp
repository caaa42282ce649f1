/*
 * Reads and writes the compound-file container of a data file. Every read runs through ReadWith,
 * which turns compound-file errors into CDataFileException causes. It then goes through
 * ReadOpened, which finds the Contents stream, refuses embedded items, and fills the summary and
 * the other streams when they are asked for. Writers put a CCompoundFileStreamWriter over a target
 * and call WriteStreams, which writes Contents first, then the summary, then the kept streams.
 * Saves to a path go through CSafeSaveFile and commit only after the writer has finished.
 */
#include "document/core/data_file.h"

#include "document/core/document_automation.h"
#include "document/core/summary_info.h"
#include "platform/archive.h"
#include "platform/compound_file.h"

namespace {

// The archive's bytes where they lie in the file, or copied into `copy` when the stream is not one
// piece there.
std::span<const uint8_t> ReadOpened(const CCompoundFileReader& reader, CSummaryInfo* summary,
                                    CDataFileStreams* kept, std::vector<uint8_t>& copy) {
    // StreamInPlace gives an empty span when the stream is not one piece in the file. ReadStream
    // then copies it, and when that fails the file has no flock.
    std::span<const uint8_t> contents = reader.StreamInPlace(kContentsStream);
    if (contents.empty()) {
        if (!reader.ReadStream(kContentsStream, copy))
            throw CDataFileException(CDataFileException::notDataFile, "The file holds no flock.");
        contents = copy;
    }
    // This check comes before the summary and the other streams are read, so a refused file fills
    // neither output.
    if (HasEmbeddedItems(contents))
        throw CDataFileException(CDataFileException::embeddedItems,
                                 "The file holds embedded objects, which cannot be opened here.");
    if (summary) summary->ReadFromStorage(&reader);
    if (kept) {
        // The streams are gathered in a local and moved in at the end, so *kept is replaced only
        // after every stream has been read.
        CDataFileStreams other;
        other.classId = reader.ClassId();
        for (const std::string& name : reader.StreamNames()) {
            // Contents and the summary are left out because a save writes them anew.
            if (name == kContentsStream || name == kSummaryInformationStream) continue;
            std::vector<uint8_t> data;
            reader.ReadStream(name, data);
            other.streams.emplace_back(name, std::move(data));
        }
        *kept = std::move(other);
    }
    // When the stream was copied, this span points into the caller's copy, which must outlive its
    // use.
    return contents;
}

std::vector<uint8_t> CopyOpened(const CCompoundFileReader& reader, CSummaryInfo* summary,
                                CDataFileStreams* kept = nullptr) {
    std::vector<uint8_t> copy;
    const std::span<const uint8_t> contents = ReadOpened(reader, summary, kept, copy);
    // If contents already points into copy, copy is the result as it stands; otherwise the
    // in-place bytes are copied out before the reader goes away.
    if (contents.data() != copy.data()) copy.assign(contents.begin(), contents.end());
    return copy;
}

template <class Open, class Take>
auto ReadWith(Open open, Take take) {
    try {
        // Only compound-file exceptions are translated; a CDataFileException thrown by ReadOpened,
        // or anything a decoder throws, passes on unchanged.
        return take(open());
    } catch (const CCompoundFileException& e) {
        switch (e.GetCause()) {
            case CCompoundFileException::ioError:
                throw CDataFileException(CDataFileException::ioError, e.what());
            case CCompoundFileException::notCompoundFile:
                throw CDataFileException(CDataFileException::notDataFile, e.what());
            // A damaged cause, and any cause not listed, leaves the switch and reaches the damaged
            // exception below.
            case CCompoundFileException::damaged:
                break;
        }
        throw CDataFileException(CDataFileException::damaged, e.what());
    }
}

template <class Open>
std::vector<uint8_t> Read(Open open, CSummaryInfo* summary) {
    return ReadWith(open,
                    [summary](const CCompoundFileReader& reader) { return CopyOpened(reader, summary); });
}

}  // namespace

// Lays the CLSID out as bytes, with Data1, Data2 and Data3 least significant byte first and Data4
// as is; for example, Data1 0x11223344 gives bytes 44 33 22 11.
CompoundClassId DocumentClassId() {
    const CLSID& id = CLSID_Document;
    CompoundClassId out{};
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(id.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        out[size_t(4 + i)] = uint8_t(id.Data2 >> (8 * i));
        out[size_t(6 + i)] = uint8_t(id.Data3 >> (8 * i));
    }
    for (int i = 0; i < 8; ++i) out[size_t(8 + i)] = id.Data4[i];
    return out;
}

// Gives the first stream of that name, or null; the pointer stays valid only until streams is
// changed.
std::vector<uint8_t>* CDataFileStreams::Find(std::string_view name) {
    for (auto& [n, data] : streams)
        if (n == name) return &data;
    return nullptr;
}

namespace {

CDataFileStreams AllStreams(CCompoundFileReader reader) {
    CDataFileStreams file;
    file.classId = reader.ClassId();
    // SIZE_MAX marks that no Contents stream was seen; a file without one still reads.
    size_t contents = SIZE_MAX;
    for (const std::string& name : reader.StreamNames()) {
        std::vector<uint8_t> data;
        // Contents gets an empty placeholder that holds its place in the order; its bytes are
        // moved in after the loop.
        if (name == kContentsStream)
            contents = file.streams.size();
        else
            reader.ReadStream(name, data);
        file.streams.emplace_back(name, std::move(data));
    }
    // The archive, nearly all of the file, stays in the memory the file was read into.
    if (contents != SIZE_MAX) file.streams[contents].second = std::move(reader).TakeStream(kContentsStream);
    return file;
}

}  // namespace

CDataFileStreams ReadDataFileStreams(const std::string& path) {
    // open is called inside ReadWith's try block, so errors while opening the file are translated
    // too.
    return ReadWith([&] { return CCompoundFileReader::OpenFile(path); }, AllStreams);
}

CDataFileStreams ReadDataFileStreamsFromBytes(std::vector<uint8_t> fileBytes) {
    // fileBytes is moved into the reader, which then owns the memory that Contents is taken from.
    return ReadWith([&] { return CCompoundFileReader::OpenMemory(std::move(fileBytes)); }, AllStreams);
}

bool HasEmbeddedItems(std::span<const uint8_t> contents) {
    // Any nonzero byte among the first four means a count above zero; an archive shorter than four
    // bytes counts as having none.
    return contents.size() >= 4 && (contents[0] | contents[1] | contents[2] | contents[3]) != 0;
}

std::vector<uint8_t> ReadDataFile(const std::string& path, CSummaryInfo* summary, CDataFileStreams* kept) {
    return ReadWith([&] { return CCompoundFileReader::OpenFile(path); },
                    [&](const CCompoundFileReader& reader) { return CopyOpened(reader, summary, kept); });
}

void ReadDataFileInPlace(const std::string& path, CSummaryInfo* summary, CDataFileStreams* kept,
                         const std::function<void(std::span<const uint8_t>)>& decode) {
    ReadWith([&] { return CCompoundFileReader::OpenFile(path); },
             [&](const CCompoundFileReader& reader) {
                 // copy is filled only when Contents is not one piece, and the span given to
                 // decode lives no longer than this call.
                 std::vector<uint8_t> copy;
                 decode(ReadOpened(reader, summary, kept, copy));
             });
}

void ReadDataFileBytesInPlace(std::vector<uint8_t>& fileBytes, CSummaryInfo* summary,
                              const std::function<void(std::span<const uint8_t>)>& decode) {
    // OpenLent reads the caller's vector where it lies, so fileBytes must stay unchanged until
    // decode returns; no kept streams are gathered here.
    ReadWith([&] { return CCompoundFileReader::OpenLent(fileBytes); },
             [&](const CCompoundFileReader& reader) {
                 std::vector<uint8_t> copy;
                 decode(ReadOpened(reader, summary, nullptr, copy));
             });
}

std::vector<uint8_t> ReadDataFileBytes(std::vector<uint8_t> fileBytes, CSummaryInfo* summary) {
    // Read is ReadWith with CopyOpened, so the result is always an owned copy of the archive.
    return Read([&] { return CCompoundFileReader::OpenMemory(std::move(fileBytes)); }, summary);
}

namespace {

// The archive's bytes into the stream being written.
class CStreamSink : public CArchiveSink {
public:
    explicit CStreamSink(CCompoundFileStreamWriter& writer) : m_writer(writer) {}
    // Forwards each block the archive puts into the stream that was begun last.
    void Put(const uint8_t* data, size_t size) override { m_writer.Write({data, size}); }

private:
    CCompoundFileStreamWriter& m_writer;
};

// The streams of a data file.
void WriteStreams(CCompoundFileStreamWriter& writer, const StoreContentsFn& storeContents,
                  const CSummaryInfo* summary, const CDataFileStreams* kept = nullptr) {
    // Contents is begun first so that the sink writes into it. The archive is flushed inside the
    // block so that its last bytes land before the next stream begins.
    writer.BeginStream(kContentsStream);
    {
        CStreamSink sink(writer);
        CArchive ar(sink);
        storeContents(ar);
        ar.Flush();
    }
    // The summary is written through a separate CCompoundFileWriter, which is then written into
    // this writer.
    if (summary) {
        CCompoundFileWriter streams;
        summary->WriteToStorage(&streams);
        streams.WriteTo(writer);
    }
    if (kept)
        for (const auto& [name, data] : kept->streams) {
            // Skips the kept streams that this save writes anew: always Contents, and the summary
            // only when one is given, so otherwise the file's own summary is put back.
            if (name == kContentsStream || (summary && name == kSummaryInformationStream)) continue;
            writer.BeginStream(name);
            writer.Write(data);
        }
}

StoreContentsFn StoreBytes(std::span<const uint8_t> contents) {
    // The span is captured, not its bytes, so contents must outlive every call of the returned
    // function.
    return [contents](CArchive& ar) { ar.Write(contents.data(), contents.size()); };
}

class CSaveTarget : public ICompoundFileTarget {
public:
    explicit CSaveTarget(CSafeSaveFile& file) : m_file(file) {}
    // Overwrite lets the writer rewrite bytes at an earlier offset of the file being saved.
    void Append(std::span<const uint8_t> b) override { m_file.Write(b); }
    void Overwrite(uint64_t offset, std::span<const uint8_t> b) override { m_file.WriteAt(offset, b); }

private:
    CSafeSaveFile& m_file;
};

}  // namespace

std::vector<uint8_t> BuildDataFile(std::span<const uint8_t> contents, const CSummaryInfo* summary) {
    return BuildCompoundFile([&](CCompoundFileStreamWriter& writer) {
        // No kept streams are given here, so the document's own class id is set.
        writer.SetClassId(DocumentClassId());
        WriteStreams(writer, StoreBytes(contents), summary);
    });
}

bool SaveDataFile(const std::string& path, const StoreContentsFn& storeContents, const CSummaryInfo* summary,
                  IFileOps& ops, const CDataFileStreams* kept) {
    CSafeSaveFile file(path, ops);
    CSaveTarget target(file);
    // If WriteDataFile or storeContents throws, Commit is not reached and the file on disk stays
    // as it was.
    WriteDataFile(target, storeContents, summary, kept);
    file.Commit();
    // True unless the new file could not keep the old one's owner or group.
    return file.OwnershipKept();
}

void WriteDataFile(ICompoundFileTarget& target, const StoreContentsFn& storeContents,
                   const CSummaryInfo* summary, const CDataFileStreams* kept) {
    CCompoundFileStreamWriter writer(target);
    // A file read together with its streams keeps its own class id; otherwise the document's class
    // id is used.
    writer.SetClassId(kept ? kept->classId : DocumentClassId());
    WriteStreams(writer, storeContents, summary, kept);
    // Finish completes the container and must come after every stream has been written.
    writer.Finish();
}

bool SaveDataFile(const std::string& path, std::span<const uint8_t> contents, const CSummaryInfo* summary,
                  IFileOps& ops) {
    return SaveDataFile(path, StoreBytes(contents), summary, ops);
}

std::string WithDataFileExtension(const std::string& path) {
    // Only '/' separates folders here, so a dot in a folder name is not taken for an extension;
    // for example, "a.b/flock" gets ".cvl".
    const size_t name = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot just after the last slash does not count; for example, "dir/.profile" has no extension
    // by this test and becomes "dir/.profile.cvl".
    const bool hasExtension =
        dot != std::string::npos && (name == std::string::npos || dot > name + 1) && dot + 1 < path.size();
    // An empty path or one ending in '/' names no file and is returned unchanged.
    if (hasExtension || path.empty() || path.back() == '/') return path;
    // "flock." becomes "flock.cvl", not "flock..cvl".
    return path.back() == '.' ? path + "cvl" : path + ".cvl";
}

namespace {

// Writes every stream as read, in its order and with the file's class id, then commits; a throw
// before Commit leaves the old file.
void SaveStreams(CSafeSaveFile& out, const CDataFileStreams& file) {
    CSaveTarget target(out);
    CCompoundFileStreamWriter writer(target);
    writer.SetClassId(file.classId);
    for (const auto& [name, data] : file.streams) {
        writer.BeginStream(name);
        writer.Write(data);
    }
    writer.Finish();
    out.Commit();
}

}  // namespace

// The two overloads differ only in how CSafeSaveFile reaches the file it replaces.
void SaveDataFileStreams(const std::string& path, const CDataFileStreams& file, IFileOps& ops) {
    CSafeSaveFile out(path, ops);
    SaveStreams(out, file);
}

void SaveDataFileStreams(CPinnedFile& target, const CDataFileStreams& file, IFileOps& ops) {
    CSafeSaveFile out(target, ops);
    SaveStreams(out, file);
}

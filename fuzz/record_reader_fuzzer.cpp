// libFuzzer target: the recordings' reader. Whatever the bytes, reading them ends, says how
// and where with a message, and every record it gives on the way holds what its kind
// promises: as many arguments as its function's shape, as many answer cells, no more peds
// than the format lists. The sanitizers see to the rest: no read out of bounds, no
// undefined behaviour. Nearly every change to a file breaks a checksum or the deflated
// stream, so each input is read twice: as a file, and as the records of a chunk in a file
// whose keyframe, checksums and deflating are all as the writer makes them. Each is also read
// from every keyframe its index finds, which must read as a keyframe and on to an end.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "record/chunk.h"
#include "record/keyframe_index.h"
#include "record/reader.h"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "drawl-fuzz: the recordings' reader %s\n", what);
    std::abort();
}

void checkRecord(const recording::Record& record) {
    if (const auto* call = std::get_if<recording::HostCall>(&record)) {
        if (!call->shape || !recording::shapeFits(*call->shape)) broken("gave a call without a shape a call can have");
        if (call->arguments.size() != call->shape->parameterCount) broken("gave a call with other arguments than its shape");
        if (call->answer.count != recording::answerCellsOf(*call->shape)) broken("gave a call with other answer cells than its shape");
    }
    if (const auto* peds = std::get_if<recording::PedList>(&record)) {
        if (peds->handles.size() > recording::kMostPeds) broken("gave a ped list longer than the format's");
    }
}

void readToTheEnd(recording::Reader& reader, std::span<const uint8_t> file) {
    recording::Record record;
    while (reader.next(record)) checkRecord(record);
    const recording::ReadReport& report = reader.report();
    if (report.ending == recording::Ending::reading) broken("stopped before the end");
    if (report.message.empty()) broken("ended without saying how");
    if (report.offset > file.size()) broken("names a place past the end of the file");
}

void readFile(std::span<const uint8_t> file) {
    recording::MemorySource source(file);
    recording::Reader reader(source);
    readToTheEnd(reader, file);
}

void readFromEveryKeyframe(std::span<const uint8_t> file) {
    recording::MemorySource indexed(file);
    for (const recording::IndexedKeyframe& keyframe : recording::indexKeyframes(indexed)) {
        recording::MemorySource source(file);
        recording::Reader reader(source, keyframe.place);
        recording::Record record;
        if (!reader.next(record) || !std::holds_alternative<recording::Keyframe>(record)) {
            broken("was started at a keyframe of the index that does not read as one");
        }
        readToTheEnd(reader, file);
    }
}

// From the file's start, and from each of its keyframes.
void readEveryWay(std::span<const uint8_t> file) {
    readFile(file);
    readFromEveryKeyframe(file);
}

std::vector<uint8_t> fileWithRecords(std::span<const uint8_t> records) {
    std::vector<uint8_t> file =
        recording::encodeFileHeader({recording::kFormatVersion, recording::buildDrawlVersion(), {}, 0});
    const uint8_t keyframe[] = {0, 0};
    if (!recording::encodeChunk(recording::ChunkKind::keyframe, 0, keyframe, file) ||
        !recording::encodeChunk(recording::ChunkKind::records, 1, records, file)) {
        broken("could not be given a file to read");
    }
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    readEveryWay(input);
    if (size <= recording::kMostChunkPlainBytes) readEveryWay(fileWithRecords(input));
    return 0;
}

// drawl-record-summary [--calls] FILE...: what recordings' files, read in order, say
// the plug-in did: how many game-function calls reached the host (a speech request among them),
// each speech request, the waits, and how each file ends; with --calls also every call (its
// hash and the places its pointers lead to, as a trace names them) and every wait, in order.
// Exit status 0 when every file reads to its end record, 1 when one is cut short or damaged,
// 2 when one cannot be opened.
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "record/reader.h"

namespace {

using namespace recording;

constexpr uint64_t kSpeechHash = kGameFunctions[rowNamed("PLAY_PED_AMBIENT_SPEECH_NATIVE")].hash;

struct Summary {
    bool listCalls = false;
    uint64_t calls = 0;
    uint64_t waits = 0;
    uint64_t ticks = 0;
};

const char* recordName(Place place) { return place == Place::secondRequest ? "second" : "main"; }

void listCall(const HostCall& call) {
    std::printf("0x%016llX", static_cast<unsigned long long>(call.hash));
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        if (call.shape->kinds[i] == ArgKind::place) std::printf(" %s", placeName(call.arguments[i].to).c_str());
    }
    std::printf("\n");
}

void count(const Record& record, Summary& summary) {
    if (const auto* call = std::get_if<HostCall>(&record)) {
        ++summary.calls;
        if (summary.listCalls) listCall(*call);
    }
    if (const auto* wait = std::get_if<ScriptWait>(&record)) {
        ++summary.waits;
        if (summary.listCalls) std::printf("wait %u\n", unsigned{wait->milliseconds});
    }
    if (std::holds_alternative<TickEnd>(record)) ++summary.ticks;
    if (const auto* speech = std::get_if<SpeechRecord>(&record)) {
        ++summary.calls;
        if (summary.listCalls) {
            std::printf("0x%016llX %s\n", static_cast<unsigned long long>(kSpeechHash), placeName(speech->record).c_str());
        }
        std::printf("line %.*s %.*s %s\n", static_cast<int>(speech->line.size()), speech->line.data(),
                    static_cast<int>(speech->voice.size()), speech->voice.data(), recordName(speech->record.place));
    }
}

const char* endingName(Ending ending) {
    switch (ending) {
    case Ending::finished: return "finished";
    case Ending::cutShort: return "cut short";
    case Ending::damaged: return "damaged";
    case Ending::notARecording: return "not a recording";
    case Ending::reading: break;
    }
    return "reading";
}

// Reads one file into the summary; its exit status.
int readFile(const char* path, Summary& summary) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "drawl-record-summary: cannot open %s\n", path);
        return 2;
    }
    FileSource source(file);
    Reader reader(source);
    Record record;
    while (reader.next(record)) count(record, summary);
    std::fclose(file);
    const ReadReport& report = reader.report();
    std::printf("file %s: %s%s%s\n", path, endingName(report.ending), report.message.empty() ? "" : ": ",
                report.message.c_str());
    if (!reader.versionNote().empty()) std::printf("note %s\n", reader.versionNote().c_str());
    return report.ending == Ending::finished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Summary summary;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--calls") == 0) {
        summary.listCalls = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: drawl-record-summary [--calls] FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = first; i < argc; ++i) status = std::max(status, readFile(argv[i], summary));
    std::printf("calls %llu\nwaits %llu\nticks %llu\n", static_cast<unsigned long long>(summary.calls),
                static_cast<unsigned long long>(summary.waits), static_cast<unsigned long long>(summary.ticks));
    return status;
}

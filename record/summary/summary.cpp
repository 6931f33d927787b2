// drawl-record-summary FILE...: what a recording's segment files, read in order, say the
// plug-in did: how many game-function calls reached the host (a speech request among them),
// each speech request, the waits, and how the last file ends. Exit status 0 when every file
// reads to its end record, 1 when one is cut short or damaged, 2 when one cannot be opened.
#include <cstdio>
#include <string>
#include <variant>

#include "record/reader.h"

namespace {

using namespace recording;

struct Summary {
    uint64_t calls = 0;
    uint64_t waits = 0;
    uint64_t ticks = 0;
};

const char* recordName(Place place) { return place == Place::secondRequest ? "second" : "main"; }

void count(const Record& record, Summary& summary) {
    if (std::holds_alternative<HostCall>(record)) ++summary.calls;
    if (std::holds_alternative<ScriptWait>(record)) ++summary.waits;
    if (std::holds_alternative<TickEnd>(record)) ++summary.ticks;
    if (const auto* speech = std::get_if<SpeechRecord>(&record)) {
        ++summary.calls;
        std::printf("line %.*s %.*s %s\n", static_cast<int>(speech->line.size()), speech->line.data(),
                    static_cast<int>(speech->voice.size()), speech->voice.data(), recordName(speech->record.place));
    }
}

const char* endingName(Ending ending) {
    switch (ending) {
    case Ending::finished: return "finished";
    case Ending::continues: return "continues";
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
    const bool whole = report.ending == Ending::finished || report.ending == Ending::continues;
    return whole ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: drawl-record-summary FILE...\n");
        return 2;
    }
    Summary summary;
    int status = 0;
    for (int i = 1; i < argc; ++i) status = std::max(status, readFile(argv[i], summary));
    std::printf("calls %llu\nwaits %llu\nticks %llu\n", static_cast<unsigned long long>(summary.calls),
                static_cast<unsigned long long>(summary.waits), static_cast<unsigned long long>(summary.ticks));
    return status;
}

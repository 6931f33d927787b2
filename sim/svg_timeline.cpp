#include "sim/svg_timeline.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>

#include "emulator/line_catalogue.h"
#include "scenario/printable.h"
#include "sim/world_readings.h"

namespace sim {

namespace {

constexpr int kWidth = 1200;
constexpr int kPlotLeft = 200;
constexpr int kPlotRight = kWidth - 24;
constexpr int kLaneHeight = 22;
constexpr int kLabelRowHeight = 12;
constexpr int kMaxLabelRows = 4;
constexpr double kCharWidth = 6.4;  // of 10 px sans-serif capitals, a little generous
constexpr const char* kFamilyColours[] = {"#1565c0", "#6a1b9a", "#2e7d32", "#c62828", "#ef6c00",
                                          "#00838f", "#4e342e", "#ad1457", "#37474f"};

// XML of a text from anywhere (the scenario's names and ids too): controls, the marks that
// reorder a line and bytes that are not UTF-8 are shown as escapes, so the picture stays
// well-formed XML and reads as written.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : visible(text)) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Cut to what fits in `pixels`, with an ellipsis when cut, never inside a UTF-8 character.
std::string fitted(const std::string& written, double pixels) {
    const auto room = static_cast<size_t>(std::max(0.0, pixels / kCharWidth));
    const std::string text = visible(written);  // as it will be shown, escapes and all
    if (text.size() <= room) return text;
    if (room < 2) return {};
    size_t cut = room - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "\u2026";
}

double textWidth(const std::string& text) { return text.size() * kCharWidth; }

struct Scale {
    uint64_t durationMs;
    double x(uint64_t ms) const {
        return kPlotLeft + (kPlotRight - kPlotLeft) * static_cast<double>(std::min(ms, durationMs)) / durationMs;
    }
};

std::string px(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

class Picture {
public:
    void rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra = "") {
        body_ << "<rect x=\"" << px(x) << "\" y=\"" << px(y) << "\" width=\"" << px(std::max(w, 1.0)) << "\" height=\""
              << px(h) << "\" fill=\"" << fill << "\"" << extra << "/>\n";
    }
    void line(double x1, double y1, double x2, double y2, const std::string& stroke, double width) {
        body_ << "<line x1=\"" << px(x1) << "\" y1=\"" << px(y1) << "\" x2=\"" << px(x2) << "\" y2=\"" << px(y2)
              << "\" stroke=\"" << stroke << "\" stroke-width=\"" << px(width) << "\"/>\n";
    }
    void text(double x, double y, const std::string& content, const std::string& style = "") {
        body_ << "<text x=\"" << px(x) << "\" y=\"" << px(y) << "\"" << style << ">" << escaped(content) << "</text>\n";
    }
    // What follows until endTitled() shows `tooltip` when a viewer hovers over it.
    void titled(const std::string& tooltip) { body_ << "<g><title>" << escaped(tooltip) << "</title>"; }
    void endTitled() { body_ << "</g>\n"; }
    // A mark with a tooltip.
    void mark(double x, double y1, double y2, const std::string& colour, const std::string& tooltip) {
        body_ << "<g><title>" << escaped(tooltip) << "</title><line x1=\"" << px(x) << "\" y1=\"" << px(y1) << "\" x2=\""
              << px(x) << "\" y2=\"" << px(y2) << "\" stroke=\"" << colour << "\" stroke-width=\"2\"/></g>\n";
    }
    std::string finish(int height) const {
        std::ostringstream svg;
        svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << height
            << "\" viewBox=\"0 0 " << kWidth << " " << height << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
            << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
            << body_.str() << "</svg>\n";
        return svg.str();
    }

private:
    std::ostringstream body_;
};

// --- The time axis

uint64_t tickStep(uint64_t durationMs) {
    constexpr uint64_t kSteps[] = {100,    200,    500,     1000,    2000,    5000,     10000,    15000,   30000,
                                   60000,  120000, 300000,  600000,  900000,  1800000,  3600000,  7200000, 10800000,
                                   21600000, 43200000, 86400000};
    for (const uint64_t step : kSteps) {
        if (durationMs / step <= 12) return step;
    }
    return kSteps[std::size(kSteps) - 1];
}

// Seconds, or whole minutes or hours where the ticks are that far apart.
std::string timeLabel(uint64_t ms, uint64_t step) {
    char text[32];
    const auto whole = [](uint64_t n) { return static_cast<unsigned long long>(n); };
    if (step % 3600000 == 0) std::snprintf(text, sizeof text, "%llu h", whole(ms / 3600000));
    else if (step % 60000 == 0) std::snprintf(text, sizeof text, "%llu min", whole(ms / 60000));
    else std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

void drawAxis(Picture& svg, const Scale& scale, double top, double bottom) {
    const uint64_t step = tickStep(scale.durationMs);
    for (uint64_t ms = 0; ms <= scale.durationMs; ms += step) {
        const double x = scale.x(ms);
        svg.line(x, top, x, bottom, "#9e9e9e", 0.6);
        svg.text(x, top - 4, timeLabel(ms, step), " text-anchor=\"middle\" fill=\"#555\"");
        svg.text(x, bottom + 13, timeLabel(ms, step), " text-anchor=\"middle\" fill=\"#555\"");
    }
    svg.text(kPlotLeft - 24, top - 4, "game time", " text-anchor=\"end\" fill=\"#555\"");
}

// --- Lanes of what the scenario changes

struct Segment {
    uint64_t fromMs;
    uint64_t toMs;
    std::string value;
};

struct Lane {
    std::string name;
    std::vector<Segment> segments;
    bool isFlag() const {
        return std::all_of(segments.begin(), segments.end(), [](const Segment& s) { return s.value.empty() || s.value == "yes"; });
    }
};

void extend(Lane& lane, uint64_t atMs, const std::string& value) {
    if (!lane.segments.empty() && lane.segments.back().value == value) return;
    if (!lane.segments.empty()) lane.segments.back().toMs = atMs;
    lane.segments.push_back({atMs, UINT64_MAX, value});
}

// The world as the timeline leaves it at each change; a lane for every reading that moves or
// that the scenario sets away from a quiet world's.
std::vector<Lane> worldLanes(const Scenario& scenario) {
    World world = scenario.world;
    std::vector<Lane> lanes;
    auto sample = [&](uint64_t atMs) {
        ReadingTexts readings = readingsOf(world);
        readings.insert(readings.begin(), {"player in combat", playerInCombat(world) ? "yes" : ""});
        if (lanes.empty()) {
            for (const auto& [name, value] : readings) lanes.push_back({name, {}});
        }
        for (size_t i = 0; i < readings.size(); ++i) extend(lanes[i], atMs, readings[i].second);
    };
    sample(0);
    for (size_t i = 0; i < scenario.timeline.size(); ++i) {
        applyChanges(world, scenario.timeline[i]);
        const bool lastAtThisTime = i + 1 == scenario.timeline.size() || scenario.timeline[i + 1].atMs != scenario.timeline[i].atMs;
        if (lastAtThisTime) sample(scenario.timeline[i].atMs);
    }
    const ReadingTexts quiet = readingsOf(World{});
    std::vector<Lane> shown{lanes[0]};  // the player's combat, always
    for (size_t i = 1; i < lanes.size(); ++i) {
        if (lanes[i].segments.size() > 1 || lanes[i].segments[0].value != quiet[i - 1].second) shown.push_back(lanes[i]);
    }
    return shown;
}

void drawLaneName(Picture& svg, double top, double height, const std::string& name, bool shaded) {
    if (shaded) svg.rect(0, top, kWidth, height, "#f7f7f7");
    svg.text(kPlotLeft - 8, top + height / 2 + 4, fitted(name, kPlotLeft - 16), " text-anchor=\"end\"");
}

// A value's text may run on over the segments after it that show nothing.
double roomForText(const Scale& scale, const Lane& lane, size_t i) {
    size_t next = i + 1;
    while (next < lane.segments.size() && lane.segments[next].value.empty()) ++next;
    const double end = next < lane.segments.size() ? scale.x(lane.segments[next].fromMs) : kWidth;
    return end - scale.x(lane.segments[i].fromMs) - 6;
}

double drawWorldLane(Picture& svg, const Scale& scale, const Lane& lane, double top, bool shaded) {
    drawLaneName(svg, top, kLaneHeight, lane.name, shaded);
    const bool flag = lane.isFlag();
    bool alternate = false;
    for (size_t i = 0; i < lane.segments.size(); ++i) {
        const Segment& s = lane.segments[i];
        if (s.value.empty()) continue;
        const double x1 = scale.x(s.fromMs);
        const double x2 = scale.x(s.toMs);
        if (flag) {
            svg.rect(x1, top + 5, x2 - x1, kLaneHeight - 10, lane.name == "player in combat" ? "#e57373" : "#90a4ae");
            continue;
        }
        svg.titled(lane.name + ": " + s.value + " from " + std::to_string(s.fromMs) + " ms");
        svg.rect(x1, top + 3, x2 - x1, kLaneHeight - 6, alternate ? "#bbdefb" : "#e3f2fd", " stroke=\"white\"");
        svg.endTitled();
        svg.text(x1 + 3, top + kLaneHeight / 2 + 4, fitted(s.value, roomForText(scale, lane, i)), " font-size=\"10\"");
        alternate = !alternate;
    }
    return top + kLaneHeight;
}

// --- Lanes of the lines said, one per family

std::vector<std::string> families() {
    std::vector<std::string> names;
    for (const SpeakingBlock& block : speakingBlocks()) {
        if (std::find(names.begin(), names.end(), block.family) == names.end()) names.emplace_back(block.family);
    }
    return names;
}

std::string familyOf(const std::string& line) {
    const CatalogueLine* known = findCatalogueLine(line);
    return known ? std::string(known->blocks[0]->family) : std::string();
}

// One label for a burst of the same line, said again before its label would end: "NAME ×N".
struct Label {
    double x;
    std::string text;
    double left = 0;
    int row = -1;  // -1: no room, the marks alone show it
    bool anchoredEnd = false;
};

std::vector<Label> burstLabels(const std::vector<const SpeechEvent*>& said, const Scale& scale) {
    std::vector<Label> labels;
    std::string burstLine;
    size_t burst = 0;
    for (const SpeechEvent* e : said) {
        const double x = scale.x(e->offsetMs);
        if (!labels.empty() && e->line == burstLine && x <= labels.back().x + 3 + textWidth(labels.back().text)) {
            labels.back().text = burstLine + " \u00d7" + std::to_string(++burst);
            continue;
        }
        burstLine = e->line;
        burst = 1;
        labels.push_back({x, e->line});
    }
    return labels;
}

// Each label takes the first row where it clears the one before; none past the last row.
int placeLabels(std::vector<Label>& labels) {
    std::vector<double> rowEnds(kMaxLabelRows, -1e9);
    int rowsUsed = 1;
    for (Label& label : labels) {
        const double width = textWidth(label.text);
        label.anchoredEnd = label.x + 3 + width > kWidth - 2;
        label.left = label.anchoredEnd ? label.x - 3 - width : label.x + 3;
        for (int r = 0; r < kMaxLabelRows && label.row < 0; ++r) {
            if (label.left > rowEnds[r] + 4) label.row = r;
        }
        if (label.row < 0) continue;
        rowEnds[label.row] = label.left + width;
        rowsUsed = std::max(rowsUsed, label.row + 1);
    }
    return rowsUsed;
}

struct Window {
    uint64_t fromMs;
    uint64_t toMs;
    bool met;
};

Window windowOf(const Expectation& e, const ExpectationOutcome& o, const Scale& scale) {
    return {e.fromMs.value_or(0), e.toMs ? std::min<uint64_t>(*e.toMs, scale.durationMs) : scale.durationMs, o.met};
}

const char* shade(bool met) { return met ? "#a5d6a7" : "#ef9a9a"; }

double drawFamilyLane(Picture& svg, const Scale& scale, const std::string& family, const std::string& colour, const RunResult& result,
                      const std::vector<Window>& windows, double top, bool shaded) {
    std::vector<const SpeechEvent*> said;
    for (const SpeechEvent& e : result.speech) {
        if (familyOf(e.line) == family) said.push_back(&e);
    }
    std::vector<Label> labels = burstLabels(said, scale);
    const double height = kLaneHeight + (placeLabels(labels) - 1) * kLabelRowHeight;
    drawLaneName(svg, top, height, family, shaded);
    for (const Window& w : windows) {
        svg.rect(scale.x(w.fromMs), top + 1, scale.x(w.toMs) - scale.x(w.fromMs), height - 2, shade(w.met), " fill-opacity=\"0.45\"");
    }
    for (const SpeechEvent* e : said) {
        svg.mark(scale.x(e->offsetMs), top + 2, top + height - 2, colour,
                 e->line + " at " + std::to_string(e->offsetMs) + " ms (frame " + std::to_string(e->frame) + ", " + e->voice + ", " +
                     e->record + " record)");
    }
    // Over the marks, with a white halo, so dense marks never hide a name.
    for (const Label& label : labels) {
        if (label.row < 0) continue;
        svg.text(label.anchoredEnd ? label.left + textWidth(label.text) : label.left, top + 14 + label.row * kLabelRowHeight, label.text,
                 std::string(" font-size=\"10\" fill=\"") + colour + "\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"" +
                     (label.anchoredEnd ? " text-anchor=\"end\"" : ""));
    }
    return top + height;
}

// --- Expectations, one row each

double drawExpectation(Picture& svg, const Scale& scale, const Window& w, const ExpectationOutcome& o, double top, bool shaded) {
    drawLaneName(svg, top, kLaneHeight, o.met ? "met" : "MISSED", shaded);
    const double x1 = scale.x(w.fromMs);
    const double x2 = scale.x(w.toMs);
    svg.rect(x1, top + 3, x2 - x1, kLaneHeight - 6, shade(w.met));
    const std::string text = o.description + ": " + o.detail;
    const double room = kPlotRight - kPlotLeft - 8;
    const double width = std::min(textWidth(text), room);
    const double x = std::clamp(x1 + 4, kPlotLeft + 4.0, kPlotRight - 4 - width);
    svg.text(x, top + kLaneHeight / 2 + 4, fitted(text, room), " font-size=\"10\"");
    return top + kLaneHeight;
}

std::string verdict(const RunResult& result, const std::vector<ExpectationOutcome>& outcomes) {
    const auto met = std::count_if(outcomes.begin(), outcomes.end(), [](const ExpectationOutcome& o) { return o.met; });
    const bool passed = result.error.empty() && met == static_cast<std::ptrdiff_t>(outcomes.size());
    std::string text = std::string(passed ? "PASS" : "FAIL") + ": " + std::to_string(met) + " of " + std::to_string(outcomes.size()) +
                       " expectations met, " + std::to_string(result.speech.size()) + " lines";
    if (!result.error.empty()) text += "; RUN FAILED: " + result.error;
    return text;
}

}  // namespace

std::string svgTimeline(const Scenario& scenario, const RunResult& result, const std::vector<ExpectationOutcome>& outcomes) {
    const Scale scale{std::max<uint64_t>(scenario.durationMs, 1)};
    Picture svg;
    svg.text(12, 22, fitted(scenario.name, kWidth - 24), " font-size=\"15\" font-weight=\"bold\"");
    svg.text(12, 40, fitted(scenario.file + " \u2014 " + verdict(result, outcomes), kWidth - 24), " fill=\"#555\"");
    const double axisTop = 72;
    double y = axisTop + 4;
    bool shaded = false;
    auto section = [&](const char* title) {
        svg.text(8, y + 14, title, " font-weight=\"bold\" fill=\"#333\"");
        y += 20;
        shaded = false;
    };

    section("the world");
    for (const Lane& lane : worldLanes(scenario)) y = drawWorldLane(svg, scale, lane, y, shaded = !shaded);

    section("lines said");
    std::map<std::string, std::vector<Window>> windowsByFamily;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const std::string family = familyOf(scenario.expectations[i].line);
        if (!family.empty()) windowsByFamily[family].push_back(windowOf(scenario.expectations[i], outcomes[i], scale));
    }
    const std::vector<std::string> names = families();
    for (size_t i = 0; i < names.size(); ++i) {
        y = drawFamilyLane(svg, scale, names[i], kFamilyColours[i % std::size(kFamilyColours)], result, windowsByFamily[names[i]], y,
                           shaded = !shaded);
    }

    if (!outcomes.empty()) section("expectations");
    for (size_t i = 0; i < outcomes.size(); ++i) {
        y = drawExpectation(svg, scale, windowOf(scenario.expectations[i], outcomes[i], scale), outcomes[i], y, shaded = !shaded);
    }
    drawAxis(svg, scale, axisTop, y);
    return svg.finish(static_cast<int>(y) + 24);
}

bool writeSvgTimeline(const std::string& path, const Scenario& scenario, const RunResult& result,
                      const std::vector<ExpectationOutcome>& outcomes, std::string& error) {
    const std::string picture = svgTimeline(scenario, result, outcomes);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(picture.data(), 1, picture.size(), out) == picture.size();
    if (!written) error = std::string("cannot write the picture: ") + std::strerror(errno);
    if (out && std::fclose(out) != 0 && written) error = std::string("cannot write the picture: ") + std::strerror(errno);
    return error.empty();
}

}  // namespace sim

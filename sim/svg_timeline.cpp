/*
 * Draws one run of a scenario as an SVG, from top to bottom: title, verdict, legend, lanes of the
 * world, lanes of the lines said and rows of expectations. The functions for lanes, rows and
 * wrapped text take the y where they begin and return the y they reached, so svgTimeline passes a
 * single y through them and knows the height only at the end. Picture collects elements in
 * painting order, later ones covering earlier ones. Scale turns game time into x for all parts,
 * and textWidth's estimate, not a font's real measure, decides wrapping, label rows and whether a
 * value is written.
 */
#include "sim/svg_timeline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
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
constexpr int kRowHeight = 12;    // of a row of labels, or of a wrapped text
constexpr double kMarkWidth = 2;  // marks this close or closer touch
constexpr double kLabelGap = 4;   // kept clear between two labels of a row
constexpr double kCharEm = 0.64;  // of sans-serif capitals, a little generous
constexpr double kBoldEm = 0.72;
constexpr double kLabelSize = 10;

// The colours that mean something, in the legend's order.
enum Colour { combat, reading, value, heard, overSpeech, met, missed };
// Entries stand in the order of enum Colour: colour() uses the enumerator as an index and
// drawLegend() turns the index back into one, so a new colour goes at the same place in both.
constexpr PictureColour kColours[] = {
    {"the player in combat", "#1f10c0"},
    {"another reading on", "#6b7577"},
    {"a reading's value", "#ffffb0"},
    {"a line asked in silence", "#000000"},
    {"a line asked while already speaking", "#c17e00"},
    {"an expectation met", "#78b4fd"},
    {"an expectation missed", "#9a1f10"},
};

std::string colour(Colour c) { return std::string(kColours[c].hex); }

constexpr const char* kLaneShade = "#f7f7f7";
constexpr const char* kMutedText = "#555";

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

// Counts the bytes that do not continue a UTF-8 sequence (those continue whose top two bits are
// 10), so "×", two bytes long, counts as one.
size_t characters(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The longest start of `text` within `pixels`, ending at a character's boundary.
size_t fittingBytes(std::string_view text, double pixels, double fontSize) {
    size_t end = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
        const bool boundary = i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (!boundary) continue;
        if (textWidth(text.substr(0, i), fontSize) > pixels) break;
        end = i;
    }
    // At least one byte even when nothing fits, so the cutting loop in wrapped() shortens its word
    // on every pass and comes to an end.
    return std::max<size_t>(end, 1);
}

// A text as shown, in lines of at most `pixels`: broken between words, and a word longer
// than a line between its characters, so nothing is ever cut off.
std::vector<std::string> wrapped(const std::string& written, double pixels, double fontSize) {
    std::vector<std::string> lines;
    std::string line;
    // Made visible before it is measured, since escapes take room of their own. Reading by words
    // also turns any run of white space into one space.
    std::istringstream words(visible(written));
    for (std::string word; words >> word;) {
        const std::string joined = line.empty() ? word : line + " " + word;
        if (textWidth(joined, fontSize) <= pixels) {
            line = joined;
            continue;
        }
        // The word does not fit behind the line so far. That line is closed, the word is cut into
        // full lines while it is too wide, and what remains of it opens the next line, where
        // further words may join it.
        if (!line.empty()) lines.push_back(line);
        while (textWidth(word, fontSize) > pixels) {
            const size_t cut = fittingBytes(word, pixels, fontSize);
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    }
    // An empty text still gives one empty line, so its row keeps a height.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

struct Scale {
    uint64_t durationMs;
    // Time past the end is held at the right edge, which lets an open segment end at UINT64_MAX.
    // With the plot from 200 to 1176, half the duration falls at 688. The duration must not be
    // zero, as it is the divisor.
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
    // The width is at least one pixel, so a very short segment or window still shows. Fill and
    // extra go into the markup unescaped: pass only fixed attribute text, never text from a
    // scenario.
    void rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra = "") {
        body_ << "<rect x=\"" << px(x) << "\" y=\"" << px(y) << "\" width=\"" << px(std::max(w, 1.0)) << "\" height=\""
              << px(h) << "\" fill=\"" << fill << "\"" << extra << "/>\n";
    }
    void line(double x1, double y1, double x2, double y2, const std::string& stroke, double width, bool dashed = false) {
        body_ << "<line x1=\"" << px(x1) << "\" y1=\"" << px(y1) << "\" x2=\"" << px(x2) << "\" y2=\"" << px(y2)
              << "\" stroke=\"" << stroke << "\" stroke-width=\"" << px(width) << "\"" << (dashed ? " stroke-dasharray=\"3 2\"" : "")
              << "/>\n";
    }
    void text(double x, double y, const std::string& content, const std::string& style = "") {
        body_ << "<text x=\"" << px(x) << "\" y=\"" << px(y) << "\"" << style << ">" << escaped(content) << "</text>\n";
    }
    // What follows until endTitled() shows `tooltip` when a viewer hovers over it.
    void titled(const std::string& tooltip) { body_ << "<g><title>" << escaped(tooltip) << "</title>"; }
    // Each titled() needs its endTitled() before the next element that should stand outside the
    // group; a group left open makes the XML malformed.
    void endTitled() { body_ << "</g>\n"; }
    // The height is asked for here because it is known only after everything is drawn. The white
    // background precedes the body so that it lies beneath it.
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
    // The first step that divides the duration into at most 12 whole parts, so at most 13 ticks
    // with the one at zero. For 25000 ms, a step of 1000 gives 25 and is passed over, and 2000
    // gives 12 and is taken.
    for (const uint64_t step : kSteps) {
        if (durationMs / step <= 12) return step;
    }
    // For durations of 13 days and more the step stays at one day, and the number of ticks grows
    // with the duration.
    return kSteps[std::size(kSteps) - 1];
}

// Seconds, or whole minutes or hours where the ticks are that far apart.
std::string timeLabel(uint64_t ms, uint64_t step) {
    char text[32];
    const auto whole = [](uint64_t n) { return static_cast<unsigned long long>(n); };
    // The step, not the time, picks the unit, so all labels of an axis share it: with a step of
    // 120000 the tick at 240000 reads "4 min", with one of 500 the tick at 1500 reads "1.5 s".
    if (step % 3600000 == 0) std::snprintf(text, sizeof text, "%llu h", whole(ms / 3600000));
    else if (step % 60000 == 0) std::snprintf(text, sizeof text, "%llu min", whole(ms / 60000));
    else std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

void drawAxis(Picture& svg, const Scale& scale, double top, double bottom) {
    const uint64_t step = tickStep(scale.durationMs);
    // The end of the run has a tick of its own only when the duration is a multiple of the step.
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

// One reading over time. The segments are in time order and leave no gap: each begins where the
// one before it ends, and an empty value stands for a stretch where nothing is drawn.
struct Lane {
    std::string name;
    std::vector<Segment> segments;
    // A lane that knows only "yes" and nothing is drawn as plain bars, without its value written
    // on them.
    bool isFlag() const {
        return std::all_of(segments.begin(), segments.end(), [](const Segment& s) { return s.value.empty() || s.value == "yes"; });
    }
};

// Ends the open segment and starts another, but only when the value differs. Samples of nothing at
// 0, "yes" at 500 and 900 and nothing at 1200 give three segments, the middle one from 500 to
// 1200.
void extend(Lane& lane, uint64_t atMs, const std::string& value) {
    if (!lane.segments.empty() && lane.segments.back().value == value) return;
    if (!lane.segments.empty()) lane.segments.back().toMs = atMs;
    lane.segments.push_back({atMs, UINT64_MAX, value});
}

constexpr const char* kCombatLane = "player in combat";

// The world as the timeline leaves it at each change; a lane for every reading that moves or
// that the scenario sets away from a quiet world's.
std::vector<Lane> worldLanes(const Scenario& scenario) {
    World world = scenario.world;
    std::vector<Lane> lanes;
    // Lanes and readings are matched by position alone, so readingsOf() has to return the same
    // readings in the same order for every state of the world. Combat is put in front and moves
    // the others up by one.
    auto sample = [&](uint64_t atMs) {
        ReadingTexts readings = readingsOf(world);
        readings.insert(readings.begin(), {kCombatLane, playerInCombat(world) ? "yes" : ""});
        if (lanes.empty()) {
            for (const auto& [name, value] : readings) lanes.push_back({name, {}});
        }
        for (size_t i = 0; i < readings.size(); ++i) extend(lanes[i], atMs, readings[i].second);
    };
    sample(0);
    for (size_t i = 0; i < scenario.timeline.size(); ++i) {
        applyChanges(world, scenario.timeline[i]);
        // Changes at the same time are all applied before the world is sampled, so states in
        // between do not show up as segments. Only neighbours are compared, which relies on the
        // timeline being in time order.
        const bool lastAtThisTime = i + 1 == scenario.timeline.size() || scenario.timeline[i + 1].atMs != scenario.timeline[i].atMs;
        if (lastAtThisTime) sample(scenario.timeline[i].atMs);
    }
    // The quiet world's readings have no combat entry in front, hence the index one lower than the
    // lane's below.
    const ReadingTexts quiet = readingsOf(World{});
    std::vector<Lane> shown{lanes[0]};  // the player's combat, always
    for (size_t i = 1; i < lanes.size(); ++i) {
        if (lanes[i].segments.size() > 1 || lanes[i].segments[0].value != quiet[i - 1].second) shown.push_back(lanes[i]);
    }
    return shown;
}

// A lane's name, level with its first row of text.
void drawLaneName(Picture& svg, double top, double height, const std::string& name, bool shaded) {
    // The shade spans the whole picture and must be drawn before the lane's bars, or it would
    // cover them.
    if (shaded) svg.rect(0, top, kWidth, height, kLaneShade);
    svg.text(kPlotLeft - 8, top + kLaneHeight / 2 + 4, name, " text-anchor=\"end\"");
}

// A value's text may run on over the segments after it that show nothing.
double roomForText(const Scale& scale, const Lane& lane, size_t i) {
    size_t next = i + 1;
    while (next < lane.segments.size() && lane.segments[next].value.empty()) ++next;
    // With nothing more to show after it, a value may run past the plot to the picture's edge. The
    // 6 pixels taken off are 3 before the text, where it starts, and 3 behind it.
    const double end = next < lane.segments.size() ? scale.x(lane.segments[next].fromMs) : kWidth;
    return end - scale.x(lane.segments[i].fromMs) - 6;
}

// A value is written where it fits whole; where it does not, its tooltip carries it.
double drawWorldLane(Picture& svg, const Scale& scale, const Lane& lane, double top, bool shaded) {
    drawLaneName(svg, top, kLaneHeight, lane.name, shaded);
    const bool flag = lane.isFlag();
    for (size_t i = 0; i < lane.segments.size(); ++i) {
        const Segment& s = lane.segments[i];
        if (s.value.empty()) continue;
        const double x1 = scale.x(s.fromMs);
        const double x2 = scale.x(s.toMs);
        svg.titled(lane.name + ": " + s.value + " from " + std::to_string(s.fromMs) + " ms");
        if (flag) svg.rect(x1, top + 5, x2 - x1, kLaneHeight - 10, colour(lane.name == kCombatLane ? combat : reading));
        else svg.rect(x1, top + 3, x2 - x1, kLaneHeight - 6, colour(value), " stroke=\"#c8c8a0\"");
        svg.endTitled();
        // Measures the text as shown, not its XML: "&" is written as five characters but takes the
        // room of one.
        if (!flag && textWidth(visible(s.value), kLabelSize) <= roomForText(scale, lane, i)) {
            svg.text(x1 + 3, top + kLaneHeight / 2 + 4, s.value, " font-size=\"10\"");
        }
    }
    return top + kLaneHeight;
}

// --- Lanes of the lines said, one per family

std::string familyOf(const std::string& line) {
    // A line several blocks can say goes by the family of its first block, so it appears in one
    // lane only. A line the catalogue does not know gives an empty family.
    const CatalogueLine* known = findCatalogueLine(line);
    return known ? std::string(known->blocks[0]->family) : std::string();
}

// The families the run said a line of or an expectation names a line of, in the tick's order.
std::vector<std::string> touchedFamilies(const Scenario& scenario, const RunResult& result) {
    std::set<std::string> touched;
    for (const SpeechEvent& e : result.speech) touched.insert(familyOf(e.line));
    for (const Expectation& e : scenario.expectations) {
        touched.insert(familyOf(e.line));
        // The line an expectation ties itself to gets its lane as well, even if it was not said;
        // the window is drawn only in the lane of the expectation's own line.
        if (e.sameTickAs) touched.insert(familyOf(*e.sameTickAs));
    }
    std::vector<std::string> names;
    for (const SpeakingBlock& block : speakingBlocks()) {
        const std::string family(block.family);
        // Several blocks may share a family; it keeps the place of the first of them.
        if (touched.count(family) && std::find(names.begin(), names.end(), family) == names.end()) names.push_back(family);
    }
    return names;
}

// A label names one mark, or counts a run of marks of one line that touch: "NAME ×N".
struct Label {
    double left;
    double width;
    std::string text;
    int row = 0;
};

std::vector<Label> markLabels(const std::vector<const SpeechEvent*>& said, const Scale& scale) {
    struct Run {
        double x;
        double lastX;
        size_t count;
    };
    std::map<std::string, std::vector<Run>> runs;  // by line
    for (const SpeechEvent* e : said) {
        const double x = scale.x(e->offsetMs);
        std::vector<Run>& ofLine = runs[e->line];
        // The distance is taken from the run's last mark, not its first, so a dense row stays one
        // run however long it grows: marks at 300, 301.5 and 303 become one run of three. This
        // needs the events in time order, as an earlier mark would join the run whatever its
        // distance.
        if (!ofLine.empty() && x - ofLine.back().lastX <= kMarkWidth) {
            ofLine.back().lastX = x;
            ++ofLine.back().count;
        } else {
            ofLine.push_back({x, x, 1});
        }
    }
    std::vector<Label> labels;
    for (const auto& [line, ofLine] : runs) {
        for (const Run& run : ofLine) {
            const std::string text = run.count == 1 ? line : line + " \u00d7" + std::to_string(run.count);
            const double width = textWidth(visible(text), kLabelSize);
            double left = run.x + 3;
            // A label that would leave the picture goes to the left of its run instead, though not
            // into the lane names. Twenty characters take 128 pixels: for a single mark at 1100
            // they would reach 1231, past the limit of 1196, so the label starts at 969.
            if (left + width > kWidth - kLabelGap) left = std::max<double>(kPlotLeft, run.lastX - 3 - width);
            labels.push_back({left, width, text});
        }
    }
    // The map groups labels by line name; placeLabels() wants them from left to right, which keeps
    // the rows it opens to as few as the overlaps allow.
    std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.left < b.left; });
    return labels;
}

// Each label takes the first row where it clears every label already there; as many rows as
// the labels need.
int placeLabels(std::vector<Label>& labels) {
    // The rows point into the caller's vector, which must not grow or be reordered while labels
    // are placed.
    std::vector<std::vector<const Label*>> rows;
    for (Label& label : labels) {
        auto clears = [&](const std::vector<const Label*>& row) {
            return std::none_of(row.begin(), row.end(), [&](const Label* other) {
                return label.left < other->left + other->width + kLabelGap && other->left < label.left + label.width + kLabelGap;
            });
        };
        const auto free = std::find_if(rows.begin(), rows.end(), clears);
        // When no row is free this is the index one past the last, which is the row added next.
        label.row = static_cast<int>(free - rows.begin());
        if (free == rows.end()) rows.emplace_back();
        rows[label.row].push_back(&label);
    }
    // One row even without labels, as drawFamilyLane() subtracts it from the lane's height.
    return std::max<int>(1, static_cast<int>(rows.size()));
}

struct Window {
    uint64_t fromMs;
    uint64_t toMs;
    bool met;
};

// An open start means the beginning of the run and an open end its last moment. A start beyond the
// end of the run is not cut here; Scale::x() holds it at the right edge.
Window windowOf(const Expectation& e, const ExpectationOutcome& o, const Scale& scale) {
    return {e.fromMs.value_or(0), e.toMs ? std::min<uint64_t>(*e.toMs, scale.durationMs) : scale.durationMs, o.met};
}

Colour verdictColour(bool isMet) { return isMet ? met : missed; }

std::string markTooltip(const SpeechEvent& e) {
    return e.line + " at " + std::to_string(e.offsetMs) + " ms (frame " + std::to_string(e.frame) + ", " + e.voice + ", " + e.record +
           " record" + (e.alreadySpeaking ? ", asked while already speaking" : "") + ")";
}

// The lines said as marks, the expectations' windows as a band along the lane's foot (a missed
// one over a met one), the labels in rows above.
double drawFamilyLane(Picture& svg, const Scale& scale, const std::string& family, const RunResult& result,
                      std::vector<Window> windows, double top, bool shaded) {
    std::vector<const SpeechEvent*> said;
    for (const SpeechEvent& e : result.speech) {
        if (familyOf(e.line) == family) said.push_back(&e);
    }
    std::vector<Label> labels = markLabels(said, scale);
    // The lane's own height holds the first row of labels, and each further row adds 12: three
    // rows make 46. Placing the labels also sets their rows, so it comes before any of them is
    // drawn.
    const double height = kLaneHeight + (placeLabels(labels) - 1) * kRowHeight;
    drawLaneName(svg, top, height, family, shaded);
    // Met windows come first and are therefore painted over by missed ones. The windows are a
    // copy, so the caller's order stays as it was.
    std::stable_partition(windows.begin(), windows.end(), [](const Window& w) { return w.met; });
    for (const Window& w : windows) {
        svg.rect(scale.x(w.fromMs), top + height - 5, scale.x(w.toMs) - scale.x(w.fromMs), 4, colour(verdictColour(w.met)));
    }
    for (const SpeechEvent* e : said) {
        const double x = scale.x(e->offsetMs);
        svg.titled(markTooltip(*e));
        // Marks stop 6 pixels above the lane's foot and the windows' band starts at 5, so neither
        // hides the other.
        svg.line(x, top + 2, x, top + height - 6, colour(e->alreadySpeaking ? overSpeech : heard), kMarkWidth, e->alreadySpeaking);
        svg.endTitled();
    }
    // Over the marks, with a white halo, so dense marks never hide a name.
    for (const Label& label : labels) {
        svg.text(label.left, top + 14 + label.row * kRowHeight, label.text,
                 " font-size=\"10\" fill=\"#222\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\"");
    }
    return top + height;
}

// --- Expectations, one row each: the window as a bar, the words under it

double drawExpectation(Picture& svg, const Scale& scale, const Window& w, const ExpectationOutcome& o, double top, bool shaded) {
    const std::vector<std::string> lines = wrapped(o.description + ": " + o.detail, kPlotRight - kPlotLeft - 8, kLabelSize);
    // Ten pixels for the bar and the gap under it, 12 for each line of text and 2 below: a text of
    // two lines makes a row of 36. A line holds 151 characters, at 6.4 pixels each in 968.
    const double height = 10 + lines.size() * kRowHeight + 2;
    if (shaded) svg.rect(0, top, kWidth, height, kLaneShade);
    svg.text(kPlotLeft - 8, top + 19, o.met ? "met" : "MISSED", " text-anchor=\"end\"");
    svg.rect(scale.x(w.fromMs), top + 3, scale.x(w.toMs) - scale.x(w.fromMs), 5, colour(verdictColour(w.met)));
    for (size_t i = 0; i < lines.size(); ++i) svg.text(kPlotLeft + 4, top + 19 + i * kRowHeight, lines[i], " font-size=\"10\"");
    return top + height;
}

// --- The title, the verdict and the legend

std::string verdict(const RunResult& result, const std::vector<ExpectationOutcome>& outcomes) {
    const auto metCount = std::count_if(outcomes.begin(), outcomes.end(), [](const ExpectationOutcome& o) { return o.met; });
    const auto overSpeechCount =
        std::count_if(result.speech.begin(), result.speech.end(), [](const SpeechEvent& e) { return e.alreadySpeaking; });
    // A run without expectations passes unless it failed itself, since none of none are met.
    const bool passed = result.error.empty() && metCount == static_cast<std::ptrdiff_t>(outcomes.size());
    std::string text = std::string(passed ? "PASS" : "FAIL") + ": " + std::to_string(metCount) + " of " + std::to_string(outcomes.size()) +
                       " expectations met, " + std::to_string(result.speech.size()) + " lines";
    if (overSpeechCount) text += " (" + std::to_string(overSpeechCount) + " asked while already speaking)";
    if (!result.error.empty()) text += "; RUN FAILED: " + result.error;
    return text;
}

// The font size sets the distance between lines and the width size measures them; they differ only
// for the bold title. The result is the baseline of the last line, so the caller adds the space
// that follows.
double drawWrapped(Picture& svg, double top, const std::string& text, double fontSize, double widthSize, const std::string& style) {
    for (const std::string& line : wrapped(text, kWidth - 24, widthSize)) {
        top += fontSize + 5;
        svg.text(12, top, line, style);
    }
    return top;
}

// A swatch and its meaning for every colour, in rows across the picture.
double drawLegend(Picture& svg, double top) {
    constexpr double kSwatch = 18;
    double x = 12;
    for (size_t i = 0; i < std::size(kColours); ++i) {
        const auto c = static_cast<Colour>(i);
        const std::string meaning(kColours[i].meaning);
        const double width = kSwatch + 4 + textWidth(meaning, kLabelSize) + 16;
        // The first entry takes 166 pixels: swatch 18, gap 4, twenty characters 128 and 16 behind.
        // One that would pass the right margin opens a new row, and the returned baseline moves
        // down with it.
        if (x + width > kWidth - 12) {
            x = 12;
            top += kRowHeight + 4;
        }
        // The two colours of marks appear as upright strokes, dashed where the lanes dash them, so
        // the legend shows the mark's form as well.
        if (c == heard || c == overSpeech) svg.line(x + kSwatch / 2, top - 9, x + kSwatch / 2, top + 2, colour(c), kMarkWidth, c == overSpeech);
        else svg.rect(x, top - 8, kSwatch, 9, colour(c), c == value ? " stroke=\"#c8c8a0\"" : "");
        svg.text(x + kSwatch + 4, top, meaning, " font-size=\"10\"");
        x += width;
    }
    return top;
}

}  // namespace

// The span looks into a constant of static lifetime and stays valid for as long as the program
// runs.
std::span<const PictureColour> pictureColours() { return kColours; }

double textWidth(std::string_view shown, double fontSize) { return characters(shown) * kCharEm * fontSize; }

std::string svgTimeline(const Scenario& scenario, const RunResult& result, const std::vector<ExpectationOutcome>& outcomes) {
    // A scenario of no duration counts as 1 ms, which keeps the division in Scale::x() defined.
    const Scale scale{std::max<uint64_t>(scenario.durationMs, 1)};
    Picture svg;
    // textWidth() applies the factor for normal type, so the size is scaled up to 16.875 to arrive
    // at the bold one: 10.8 pixels a character.
    double y = drawWrapped(svg, 0, scenario.name, 15, 15 * kBoldEm / kCharEm, " font-size=\"15\" font-weight=\"bold\"");
    y = drawWrapped(svg, y, scenario.file + " \u2014 " + verdict(result, outcomes), 11, 11, std::string(" fill=\"") + kMutedText + "\"");
    y = drawLegend(svg, y + 18);
    const double axisTop = y + 26;
    y = axisTop + 4;
    bool shaded = false;
    auto section = [&](const char* title) {
        svg.text(8, y + 14, title, " font-weight=\"bold\" fill=\"#333\"");
        y += 20;
        // Every section begins with a shaded lane, because the flag is flipped before it is used.
        shaded = false;
    };

    section("the world");
    for (const Lane& lane : worldLanes(scenario)) y = drawWorldLane(svg, scale, lane, y, shaded = !shaded);

    section("lines said");
    std::map<std::string, std::vector<Window>> windowsByFamily;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        // Outcomes and expectations belong together by index, so there must be an expectation for
        // each outcome. One whose line has no family gets no window in the lanes but keeps its row
        // further down.
        const std::string family = familyOf(scenario.expectations[i].line);
        if (!family.empty()) windowsByFamily[family].push_back(windowOf(scenario.expectations[i], outcomes[i], scale));
    }
    const std::vector<std::string> families = touchedFamilies(scenario, result);
    if (families.empty()) {
        svg.text(kPlotLeft + 4, y + 15, "none, and none expected of a family", " font-size=\"10\"");
        y += kLaneHeight;
    }
    for (const std::string& family : families) {
        y = drawFamilyLane(svg, scale, family, result, windowsByFamily[family], y, shaded = !shaded);
    }

    if (!outcomes.empty()) section("expectations");
    for (size_t i = 0; i < outcomes.size(); ++i) {
        y = drawExpectation(svg, scale, windowOf(scenario.expectations[i], outcomes[i], scale), outcomes[i], y, shaded = !shaded);
    }
    // The axis comes last because its lines run down to the final y; they lie over the lanes. The
    // 24 pixels added to the height hold its lower labels.
    drawAxis(svg, scale, axisTop, y);
    return svg.finish(static_cast<int>(y) + 24);
}

bool writeSvgTimeline(const std::string& path, const Scenario& scenario, const RunResult& result,
                      const std::vector<ExpectationOutcome>& outcomes, std::string& error) {
    const std::string picture = svgTimeline(scenario, result, outcomes);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // A file that did not open counts as not written, and a short write is a failure too.
    const bool written = out && std::fwrite(picture.data(), 1, picture.size(), out) == picture.size();
    if (!written) error = std::string("cannot write the picture: ") + std::strerror(errno);
    // Closing flushes what is still buffered, so a full disk may show only here. The file is
    // closed whether or not the write succeeded, and an earlier error is not overwritten.
    if (out && std::fclose(out) != 0 && written) error = std::string("cannot write the picture: ") + std::strerror(errno);
    // Success is read from the error text, so the caller must pass it in empty.
    return error.empty();
}

}  // namespace sim

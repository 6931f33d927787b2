// The picture of a run: colours every reader can tell apart, every text whole and clear of
// every other, a label for each mark or for a run of marks that touch, lanes only for what
// the scenario touches, and the requests made while already speaking marked as such.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "sim/svg_timeline.h"
#include "tests/sim_support.h"

namespace {

// --- Colour difference as CIEDE2000, of sRGB colours, seen normally or through a simulated
// colour-vision deficiency (Machado, Oliveira and Fernandes 2009, full severity, applied to
// linear RGB).

using Rgb = std::array<double, 3>;  // 0..1
using Lab = std::array<double, 3>;
using Matrix = std::array<std::array<double, 3>, 3>;

// The identity matrix lets normal sight run through the same calculation as the two deficiencies.
constexpr Matrix kNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// Each row adds up to 1 within rounding, here and in the next matrix, so greys stay grey. The
// negative entries can push a saturated colour outside 0..1, which seenAs() clamps.
constexpr Matrix kDeuteranopia = {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kProtanopia = {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};

// Undoes the sRGB transfer curve for one channel in 0..1: 0.5 becomes about 0.214. The matrices
// and the XYZ sums are only valid on linear values.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Expects a "#rrggbb" string. The pairs start at offsets 1, 3 and 5, so "#ff8000" gives 1, about
// 0.502 and 0. Text that is not hexadecimal makes std::stoi throw, which fails the test.
Rgb parseHex(std::string_view hex) {
    Rgb rgb{};
    for (int i = 0; i < 3; ++i) rgb[i] = std::stoi(std::string(hex.substr(1 + 2 * i, 2)), nullptr, 16) / 255.0;
    return rgb;
}

// The colour a reader with that vision sees, as CIELAB (D65), in linear light throughout.
Lab seenAs(const Rgb& srgb, const Matrix& vision) {
    // The braces matter: the loop adds into these channels, so they must start at zero.
    Rgb lin{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) lin[i] += vision[i][j] * linear(srgb[j]);
        // A simulated colour can leave the displayable range, and without the clamp a negative
        // channel could reach the Lab conversion.
        lin[i] = std::clamp(lin[i], 0.0, 1.0);
    }
    // Dividing by the white point makes white come out as x = y = z = 1, which gives L 100 and a
    // and b of practically 0. The three factors for x, for instance, add up to 0.95047.
    const double x = (0.4124564 * lin[0] + 0.3575761 * lin[1] + 0.1804375 * lin[2]) / 0.95047;
    const double y = 0.2126729 * lin[0] + 0.7151522 * lin[1] + 0.0721750 * lin[2];
    const double z = (0.0193339 * lin[0] + 0.1191920 * lin[1] + 0.9503041 * lin[2]) / 1.08883;
    // The cube root is too steep near black, so below about 0.00886 a straight line takes over and
    // meets it there. For t = 0 it gives 16/116, which makes L exactly 0.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double radians(double degrees) { return degrees * M_PI / 180; }
double degrees(double radians) { return radians * 180 / M_PI; }

// Takes b before a, in the order of atan2, and returns degrees from 0 up to 360: b = -1 with a = 0
// gives 270 rather than -90. A grey has no hue and gets 0, a value that the mean hue in
// deltaE2000() relies on.
double hueAngle(double b, double a) {
    if (a == 0 && b == 0) return 0;
    const double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
}

double deltaE2000(const Lab& one, const Lab& two) {
    const double c1 = std::hypot(one[1], one[2]);
    const double c2 = std::hypot(two[1], two[2]);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    // Stretches the a axis for dull colours: g is 0.5 at zero chroma and falls towards 0 as the
    // chroma grows. Two greys cause no division by zero, because 25 to the 7th stays in the
    // denominator.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * one[1];
    const double a2 = (1 + g) * two[1];
    const double cp1 = std::hypot(a1, one[2]);
    const double cp2 = std::hypot(a2, two[2]);
    const double h1 = hueAngle(one[2], a1);
    const double h2 = hueAngle(two[2], a2);
    double dh = 0;
    // If either colour is grey, the hue difference stays 0, since a grey's hue of 0 is only a
    // placeholder.
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        // Takes the shorter way round the circle: from 350 to 10 degrees the difference is -340,
        // which becomes 20.
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dL = two[0] - one[0];
    const double dC = cp2 - cp1;
    // Turns the angle into a distance comparable with dL and dC. The same angle counts for more
    // between vivid colours than between dull ones.
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));
    const double lMean = (one[0] + two[0]) / 2;
    const double cpMean = (cp1 + cp2) / 2;
    // With one grey in the pair the sum is already the right mean, because the grey adds 0 and the
    // other colour's hue remains.
    double hMean = h1 + h2;
    if (cp1 * cp2 != 0) {
        // Hues more than 180 degrees apart are averaged across the zero point: 350 and 20 give
        // (370 - 360) / 2 = 5, and 300 and 10 give (310 + 360) / 2 = 335. A plain average would
        // land on the opposite side of the circle.
        hMean = std::abs(h1 - h2) <= 180 ? (h1 + h2) / 2 : (h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2);
    }
    const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) + 0.24 * std::cos(radians(2 * hMean)) +
                     0.32 * std::cos(radians(3 * hMean + 6)) - 0.20 * std::cos(radians(4 * hMean - 63));
    // Peaks at 30 degrees for a mean hue of 275, in the blues, and fades quickly on both sides.
    // The rotation term rT therefore matters only there.
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cpMean7 = std::pow(cpMean, 7);
    const double rC = 2 * std::sqrt(cpMean7 / (cpMean7 + std::pow(25.0, 7)));
    const double sL = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
    const double sC = 1 + 0.045 * cpMean;
    const double sH = 1 + 0.015 * cpMean * t;
    const double rT = -std::sin(radians(2 * dTheta)) * rC;
    // The last term can be negative, when the chroma and hue differences have the same sign, so it
    // can reduce the distance as well as add to it.
    return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2) + rT * (dC / sC) * (dH / sH));
}

// Pairs from the published test data of the formula (Sharma, Wu and Dalal 2005), so the
// measure the colours are held to is the real one.
TEST(PictureColours, TheDifferenceIsCiede2000) {
    struct Case {
        Lab one;
        Lab two;
        double expected;
    };
    // The pairs reach the separate branches: strong blues for the rotation term, a pure grey for
    // the missing hue, and (2.5, 0) against (-27, -3), whose hues lie about 184 degrees apart, for
    // the mean across zero.
    const Case cases[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},   {{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},                     {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{50, 2.5, 0}, {56, -27, -3}, 31.9030},                {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    };
    for (const Case& c : cases) EXPECT_NEAR(deltaE2000(c.one, c.two), c.expected, 5e-4) << c.expected;
}

// Each unordered pair is compared once under each of the three visions. A colour added to the
// palette is checked without any change here, and the message names both meanings and the vision
// that fails.
TEST(PictureColours, EveryTwoDifferByTwentyAlsoToReadersWithoutRedOrGreen) {
    constexpr double kLeast = 20;
    const std::pair<const char*, Matrix> visions[] = {{"normal sight", kNormal}, {"deuteranopia", kDeuteranopia}, {"protanopia", kProtanopia}};
    const auto colours = sim::pictureColours();
    // With fewer than two colours the loops would compare nothing and the test would pass without
    // checking anything.
    ASSERT_GE(colours.size(), 2u);
    for (size_t i = 0; i < colours.size(); ++i) {
        for (size_t k = i + 1; k < colours.size(); ++k) {
            for (const auto& [vision, matrix] : visions) {
                const double difference = deltaE2000(seenAs(parseHex(colours[i].hex), matrix), seenAs(parseHex(colours[k].hex), matrix));
                EXPECT_GE(difference, kLeast) << colours[i].meaning << " and " << colours[k].meaning << " under " << vision;
            }
        }
    }
}

// --- The picture's texts, read back

struct Text {
    // The edges are in picture units with y growing downwards, so top is the smaller number of the
    // two.
    double left;
    double right;
    double top;
    double bottom;
    std::string content;
};

// The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand
// first would turn it into "<". Searching on from at + 1 keeps a restored "&" from being decoded a
// second time.
std::string unescapedXml(std::string text) {
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""}, std::pair{"&amp;", "&"}}) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) text.replace(at, std::strlen(entity), c);
    }
    return text;
}

std::vector<Text> textsOf(const std::string& svg) {
    // Finds only text elements whose first two attributes are x and y and which have no child
    // elements. A text written in another form would go unseen by all the checks built on this.
    static const std::regex element(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"([^>]*)>([^<]*)</text>)re");
    static const std::regex size(R"re(font-size="([0-9.]+)")re");
    std::vector<Text> texts;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string attributes = m[3];
        std::smatch sized;
        // A text without a font-size attribute of its own is measured at size 11.
        const double fontSize = std::regex_search(attributes, sized, size) ? std::stod(sized[1]) : 11;
        const std::string content = unescapedXml(m[4]);
        // Measured after unescaping, so that "&lt;" counts as one character. The width comes from
        // the picture code's own textWidth(), so the boxes are only as exact as that function.
        const double width = sim::textWidth(content, fontSize);
        double left = std::stod(m[1]);
        // For an end or middle anchor, x is the right edge or the centre, so the left edge is
        // worked back from the width.
        if (attributes.find("text-anchor=\"end\"") != std::string::npos) left -= width;
        if (attributes.find("text-anchor=\"middle\"") != std::string::npos) left -= width / 2;
        const double baseline = std::stod(m[2]);
        // The box reaches 0.8 of the font size above the baseline and 0.2 below it: size 11 on
        // baseline 100 covers 91.2 to 102.2.
        texts.push_back({left, left + width, baseline - 0.8 * fontSize, baseline + 0.2 * fontSize, content});
    }
    return texts;
}

// Every text inside the picture's width, whole, and clear of every other.
void expectTextsWholeAndApart(const std::string& svg, const std::string& what) {
    const std::vector<Text> texts = textsOf(svg);
    // A failed ASSERT leaves only this helper, and the calling test goes on with its next picture.
    ASSERT_FALSE(texts.empty()) << what;
    for (size_t i = 0; i < texts.size(); ++i) {
        const Text& a = texts[i];
        // 1200 is the width the picture is held to. Only the sides are checked here, not the top
        // or the bottom.
        EXPECT_TRUE(a.left >= 0 && a.right <= 1200) << what << ": \"" << a.content << "\" runs out of the picture";
        EXPECT_EQ(a.content.find("\u2026"), std::string::npos) << what << ": \"" << a.content << "\" is cut short";
        for (size_t k = i + 1; k < texts.size(); ++k) {
            const Text& b = texts[k];
            // The comparisons are strict, so two boxes that merely share an edge do not overlap.
            const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            EXPECT_FALSE(overlap) << what << ": \"" << a.content << "\" lies over \"" << b.content << "\"";
        }
    }
}

std::string pictureOf(const sim::Scenario& scenario, const sim::RunResult& result) {
    return sim::svgTimeline(scenario, result, sim::checkExpectations(scenario, result));
}

TEST(SvgTimeline, EveryBundledPicturesTextsAreWholeAndApart) {
    // Counted so that an empty scenarios folder fails the test instead of passing with nothing
    // drawn.
    size_t pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(DRAWL_SOURCE_DIR) + "/scenarios")) {
        if (entry.path().extension() != ".json") continue;
        const sim::Scenario scenario = sim::loadScenarioFile(entry.path().string());
        expectTextsWholeAndApart(pictureOf(scenario, sim::LinuxPlatform().run(scenario, {})), entry.path().filename().string());
        ++pictures;
    }
    EXPECT_GT(pictures, 0u);
}

// Requests of one line at these times, the ones listed in `overSpeech` made while the
// player was already speaking.
sim::RunResult requested(const std::string& line, const std::vector<uint32_t>& atMs, const std::vector<uint32_t>& overSpeech = {}) {
    sim::RunResult result;
    for (const uint32_t at : atMs) {
        sim::SpeechEvent e;
        e.offsetMs = at;
        // Numbers the frames as if each took 17 ms, so the request at 1000 ms is in frame 58.
        e.frame = at / 17;
        e.line = line;
        e.voice = "arthur";
        e.record = "main";
        // Matched by time, so an entry of overSpeech that equals none of the times in atMs has no
        // effect.
        e.alreadySpeaking = std::find(overSpeech.begin(), overSpeech.end(), at) != overSpeech.end();
        result.speech.push_back(e);
    }
    return result;
}

std::vector<std::string> labelsOf(const std::string& svg, const std::string& line) {
    std::vector<std::string> labels;
    for (const Text& text : textsOf(svg)) {
        if (text.content.rfind(line, 0) == 0) labels.push_back(text.content);
    }
    std::sort(labels.begin(), labels.end());
    return labels;
}

// In ten seconds across 976 px a millisecond is about a tenth of a pixel: marks 10 ms apart
// touch, 100 ms apart they do not.
TEST(SvgTimeline, ALabelNamesOneMarkOrCountsOnlyMarksThatTouch) {
    struct Case {
        std::vector<uint32_t> atMs;
        std::vector<std::string> labels;
    };
    // In the fourth case 1000 and 1010 lie about 1 px apart and share one label with a count of 2,
    // while 1100, almost 9 px further on, and 5000 keep their own. Sorting puts the two plain
    // labels first.
    const Case cases[] = {
        {{1000}, {"WON_FIGHT"}},
        {{1000, 1010, 1020}, {"WON_FIGHT \u00d73"}},
        {{1000, 1100}, {"WON_FIGHT", "WON_FIGHT"}},
        {{1000, 1010, 1100, 5000}, {"WON_FIGHT", "WON_FIGHT", "WON_FIGHT \u00d72"}},
        {{9990}, {"WON_FIGHT"}},  // at the right edge, the label turns to the left of its mark
    };
    const sim::Scenario scenario = simtest::scenario(R"({"name": "t", "duration_ms": 10000})");
    for (const Case& c : cases) {
        const std::string svg = pictureOf(scenario, requested("WON_FIGHT", c.atMs));
        EXPECT_EQ(labelsOf(svg, "WON_FIGHT"), c.labels) << c.atMs.size() << " marks from " << c.atMs.front();
        expectTextsWholeAndApart(svg, "marks from " + std::to_string(c.atMs.front()));
    }
}

TEST(SvgTimeline, ACrowdOfLabelsAndLongWordsStayWholeAndApart) {
    std::vector<uint32_t> crowd;
    // Makes 250 marks about 4 px apart, far closer than their labels are wide.
    for (uint32_t at = 0; at < 10000; at += 40) crowd.push_back(at);
    // With no space inside, the word cannot be wrapped between words. It must be broken up without
    // losing a letter.
    const std::string longWord(300, 'W');
    const sim::Scenario scenario = simtest::scenario(R"({"name": ")" + longWord + R"(", "duration_ms": 10000,
        "expect": [{"line": "player_under_fire_far", "note": ")" + longWord + " " + longWord + R"("}]})");
    const std::string svg = pictureOf(scenario, requested("player_under_fire_near", crowd));
    expectTextsWholeAndApart(svg, "a crowd");
    // The title holds the word once and the note twice, so 900 letters are due. The count covers
    // every text, so no other text in this picture may contain a capital W.
    size_t shown = 0;  // of the long words' letters, in the title and the expectation's note
    for (const Text& text : textsOf(svg)) shown += std::count(text.content.begin(), text.content.end(), 'W');
    EXPECT_EQ(shown, 3 * longWord.size()) << "a long word lost letters on its way into the picture";
}

TEST(SvgTimeline, ARequestMadeWhileAlreadySpeakingIsMarkedApart) {
    const sim::Scenario scenario = simtest::scenario(R"({"name": "t", "duration_ms": 10000})");
    const std::string svg = pictureOf(scenario, requested("WON_FIGHT", {1000, 1500, 6000}, {1500}));
    const auto colours = sim::pictureColours();
    // Returns an empty string for a meaning that is not in the palette. The two ASSERTs below then
    // stop the test before it compares against a colour that does not exist.
    auto colourOf = [&](std::string_view meaning) {
        const auto it = std::find_if(colours.begin(), colours.end(), [&](const sim::PictureColour& c) { return c.meaning == meaning; });
        return it == colours.end() ? std::string() : std::string(it->hex);
    };
    const std::string heard = colourOf("a line asked in silence");
    const std::string overSpeech = colourOf("a line asked while already speaking");
    ASSERT_FALSE(heard.empty());
    ASSERT_FALSE(overSpeech.empty());
    // Captures the title, the stroke colour and, if present, the dash pattern. The pattern is
    // captured only as the last attribute before the closing slash, so moving it would make the
    // third group fail to match.
    static const std::regex mark(R"re(<g><title>([^<]*)</title><line [^>]*stroke="(#[0-9a-f]+)"[^>]*?( stroke-dasharray="3 2")?/>\s*</g>)re");
    std::vector<std::string> marks;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const bool over = m[1].str().find("asked while already speaking") != std::string::npos;
        EXPECT_EQ(m[2], over ? overSpeech : heard) << m[1];
        EXPECT_EQ(m[3].matched, over) << m[1];
        // Keeps the title up to its first " (", or all of it if there is none, so the list below
        // checks times and order without the details in brackets.
        marks.push_back(m[1].str().substr(0, m[1].str().find(" (")));
    }
    const std::vector<std::string> expected = {"WON_FIGHT at 1000 ms", "WON_FIGHT at 1500 ms", "WON_FIGHT at 6000 ms"};
    EXPECT_EQ(marks, expected);
    EXPECT_NE(svg.find("3 lines (1 asked while already speaking)"), std::string::npos);
}

// The whole text must be equal. A search for a part would find "looting" inside "12, 445 looting"
// as well.
bool showsText(const std::string& svg, const std::string& text) {
    const std::vector<Text> texts = textsOf(svg);
    return std::any_of(texts.begin(), texts.end(), [&](const Text& t) { return t.content == text; });
}

TEST(SvgTimeline, DrawsALaneOnlyForTheFamiliesTheScenarioTouches) {
    struct Case {
        const char* expect;
        const char* said;  // a line said, or empty
        std::vector<std::string> lanes;
    };
    // Between them the cases reach a family in different ways: through an expected line, even with
    // a count of 0, through same_tick_as and through a line actually said. The "*" belongs to no
    // family and opens no lane.
    const Case cases[] = {
        {R"([{"line": "spurs_horse_blizzard", "count": 0}])", "", {"riding"}},
        {R"([{"line": "*", "count": 0}])", "", {}},
        {R"([{"line": "LOOTING_MALE_BODY", "same_tick_as": "WON_FIGHT"}])", "PLAYER_TAUNT_LAW_POS_NEAR", {"post-fight", "looting", "taunts"}},
    };
    const std::string families[] = {"riding", "post-fight", "engagement", "gunfire", "close quarters", "cover", "shop", "looting", "taunts"};
    for (const Case& c : cases) {
        const sim::Scenario scenario = simtest::scenario(std::string(R"({"name": "t", "duration_ms": 10000, "expect": )") + c.expect + "}");
        const std::string svg = pictureOf(scenario, *c.said ? requested(c.said, {1000}) : sim::RunResult{});
        for (const std::string& family : families) {
            const bool expected = std::find(c.lanes.begin(), c.lanes.end(), family) != c.lanes.end();
            EXPECT_EQ(showsText(svg, family), expected) << family << " for " << c.expect;
        }
    }
}

// The run is empty, so these texts come from the scenario alone. Tasks and sight lines are
// expected in sorted order, not as listed: 445, 12 is shown as "12, 445 looting", and the
// lookout's gunman comes before the player.
TEST(SvgTimeline, ShowsWhoSeesWhomTheTasksByNameAndALegend) {
    const sim::Scenario scenario = simtest::scenario(R"({"name": "t", "duration_ms": 10000,
        "player": {"tasks": [445, 12], "sees": ["gunman"]},
        "peds": [{"id": "gunman", "combat_sees": ["player"]}, {"id": "lookout", "sees_in_front": ["player", "gunman"]}]})");
    const std::string svg = pictureOf(scenario, {});
    for (const char* text : {"player tasks", "12, 445 looting", "sees", "player \u2192 gunman", "in combat, sees", "gunman \u2192 player",
                             "sees in front", "lookout \u2192 gunman, lookout \u2192 player"}) {
        EXPECT_TRUE(showsText(svg, text)) << text;
    }
    for (const sim::PictureColour& colour : sim::pictureColours()) EXPECT_TRUE(showsText(svg, std::string(colour.meaning))) << colour.meaning;
}

}  // namespace

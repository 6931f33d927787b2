#include "scenario/strict_json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "scenario/printable.h"
#include "scenario/scenario.h"
#include "scenario/scenario_checks.h"

namespace sim {

using nlohmann::json;

namespace {

// Far deeper than any field of the format goes, and shallow enough that nothing which walks
// the document afterwards (copies, dumps, the library's own recursion) can run out of stack.
constexpr size_t kMostNesting = 32;
// A float's exact decimal expansion has fewer significant digits than this.
constexpr size_t kMostFloatDigits = 120;

// A number as written, by its significant digits (trailing zeros kept but for comparison)
// and the power of ten of the first: "12.50" is 1250 and 1, "0.003" is 3 and -3, "1e2" is 1
// and 2. No digits for zero.
struct Decimal {
    std::string digits;
    int64_t exponent = 0;
};

Decimal decimalOf(std::string_view written) {
    Decimal d;
    int64_t integerDigits = 0;
    bool afterPoint = false;
    size_t i = written.empty() || written[0] != '-' ? 0 : 1;
    for (; i < written.size() && written[i] != 'e' && written[i] != 'E'; ++i) {
        if (written[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (d.digits.empty() && written[i] == '0') {
            if (afterPoint) --d.exponent;  // a zero after the point and before the first digit
            continue;
        }
        d.digits += written[i];
        if (!afterPoint) ++integerDigits;
    }
    int64_t power = 0;
    bool negative = false;
    for (++i; i < written.size(); ++i) {
        if (written[i] == '-') negative = true;
        else if (written[i] != '+' && power < 1000000) power = power * 10 + (written[i] - '0');
    }
    d.exponent += (integerDigits > 0 ? integerDigits - 1 : -1) + (negative ? -power : power);
    return d;
}

std::string withoutTrailingZeros(std::string digits) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits;
}

// Whether the float reads back as `written` when printed with as many significant digits as
// the file gave: 0.1 does (0.100000001 to one digit), 12.0000001 does not (12.0000000).
bool sameAtWrittenPrecision(float held, const Decimal& written) {
    const size_t digits = std::min(written.digits.size(), kMostFloatDigits);
    char text[kMostFloatDigits + 16];
    std::snprintf(text, sizeof text, "%.*e", static_cast<int>(digits - 1), std::fabs(static_cast<double>(held)));
    std::string printedDigits;
    const char* c = text;
    for (; *c && *c != 'e'; ++c) {
        if (*c != '.') printedDigits += *c;
    }
    const long printedExponent = *c ? std::strtol(c + 1, nullptr, 10) : 0;
    return printedExponent == written.exponent && withoutTrailingZeros(printedDigits) == withoutTrailingZeros(written.digits);
}

std::string floatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Builds the document like the library's own parser, keeping the path of every open
// container so a refusal can say where it stands ("$.peds[2].pos[1]").
class StrictBuilder : public nlohmann::json_sax<json> {
public:
    json& root() { return root_; }
    const std::string& error() const { return error_; }

    bool null() override { return scalar(json(nullptr)); }
    bool boolean(bool value) override { return scalar(json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(json(value)); }
    bool number_float(number_float_t value, const string_t& written) override {
        // Every number of a scenario that is not an integer ends up in a float.
        const auto held = static_cast<float>(value);
        const Decimal decimal = decimalOf(written);
        if (!std::isfinite(held)) {
            throw ScenarioError(childPath(), "expected a number a float can hold (at most about 3.4e38), got " + shortened(written));
        }
        if (held == 0.0f && !decimal.digits.empty()) {
            throw ScenarioError(childPath(), shortened(written) + " is too small for a float (the least is about 1.2e-38) and would be read as 0: write 0 or a larger number");
        }
        if (std::fpclassify(held) == FP_SUBNORMAL) {
            throw ScenarioError(childPath(), shortened(written) + " is below the least normal float (about 1.2e-38) and would lose its precision: write 0 or a larger number");
        }
        if (!decimal.digits.empty() && !sameAtWrittenPrecision(held, decimal)) {
            warnings_.push_back({childPath(), shortened(written) + " is read as " + floatText(held) +
                                                  ", the nearest 32-bit float, and acts as that"});
        }
        return scalar(json(value));
    }
    bool string(string_t& value) override { return scalar(json(std::move(value))); }
    bool binary(binary_t& value) override { return scalar(json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& key) override {
        Frame& frame = frames_.back();
        if (frame.node->contains(key)) throw ScenarioError(memberPath(pathOf(frames_.size() - 1), key), "key given twice in one object");
        frame.label = memberPath("", key);
        frame.key = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string& lastToken, const nlohmann::detail::exception& ex) override {
        // A number too large even for a double is as out of range as one too large for a float.
        constexpr int kNumberOverflow = 406;
        if (ex.id == kNumberOverflow) {
            throw ScenarioError(childPath(), "expected a number a float can hold (at most about 3.4e38), got " + shortened(lastToken));
        }
        error_ = ex.what();
        return false;
    }

    explicit StrictBuilder(std::vector<ScenarioWarning>& warnings) : warnings_(warnings) {}

private:
    struct Frame {
        json* node;
        std::string key;    // the key of the child being read, in an object
        std::string label;  // ".key" or "[index]" of the child being read
    };

    // The path of the container frames_[depth] stands for.
    std::string pathOf(size_t depth) const {
        std::string path = "$";
        for (size_t i = 0; i < depth; ++i) path += frames_[i].label;
        return path;
    }
    // The path of the value about to be put into the innermost container.
    std::string childPath() {
        if (frames_.empty()) return "$";
        Frame& frame = frames_.back();
        if (frame.node->is_array()) frame.label = "[" + std::to_string(frame.node->size()) + "]";
        return pathOf(frames_.size());
    }

    json* put(json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& frame = frames_.back();
        if (frame.node->is_array()) {
            frame.label = "[" + std::to_string(frame.node->size()) + "]";
            frame.node->push_back(std::move(value));
            return &frame.node->back();
        }
        json& slot = (*frame.node)[frame.key];
        slot = std::move(value);
        return &slot;
    }
    bool scalar(json value) {
        put(std::move(value));
        return true;
    }
    bool open(json container) {
        if (frames_.size() == kMostNesting) {
            throw ScenarioError(childPath(), "arrays and objects nested more than " + std::to_string(kMostNesting) +
                                                 " deep (no field of a scenario needs more than a few levels)");
        }
        json* node = put(std::move(container));
        frames_.push_back({node, {}, {}});
        return true;
    }
    bool close() {
        frames_.pop_back();
        return true;
    }

    json root_;
    std::vector<Frame> frames_;
    std::string error_;
    std::vector<ScenarioWarning>& warnings_;
};

// Where a byte lies, as an editor counts: "line 3, column 7".
std::string placeOf(const std::string& text, size_t at) {
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') ++line, lineStart = i + 1;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1);
}

}  // namespace

json parseStrictJson(const std::string& text, std::vector<ScenarioWarning>& warnings) {
    // The parser would take a NUL for the end of the text and never read what follows.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) {
        throw std::runtime_error("invalid JSON: a NUL byte at " + placeOf(text, nul) + " (a scenario is text, which holds none)");
    }
    StrictBuilder builder(warnings);
    if (!json::sax_parse(text, &builder)) throw std::runtime_error("invalid JSON: " + builder.error());
    return std::move(builder.root());
}

}  // namespace sim

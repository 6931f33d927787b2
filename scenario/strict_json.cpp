#include "scenario/strict_json.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "scenario/scenario.h"

namespace sim {

using nlohmann::json;

namespace {

// Far deeper than any field of the format goes, and shallow enough that nothing which walks
// the document afterwards (copies, dumps, the library's own recursion) can run out of stack.
constexpr size_t kMostNesting = 32;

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
        if (!std::isfinite(static_cast<float>(value))) {
            throw ScenarioError(childPath(), "expected a number a float can hold (at most about 3.4e38), got " + written);
        }
        return scalar(json(value));
    }
    bool string(string_t& value) override { return scalar(json(std::move(value))); }
    bool binary(binary_t& value) override { return scalar(json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& key) override {
        Frame& frame = frames_.back();
        if (frame.node->contains(key)) throw ScenarioError(pathOf(frames_.size() - 1) + "." + key, "key given twice in one object");
        frame.label = "." + key;
        frame.key = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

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
};

}  // namespace

json parseStrictJson(const std::string& text) {
    StrictBuilder builder;
    if (!json::sax_parse(text, &builder)) throw std::runtime_error("invalid JSON: " + builder.error());
    return std::move(builder.root());
}

}  // namespace sim
